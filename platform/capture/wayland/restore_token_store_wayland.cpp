#include "capture/wayland/restore_token_store_wayland.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "capture/platform_log.h"
#include "vumo_posix/unique_fd.h"
#include "vumo_posix/write_all.h"

namespace vumo::capture::wayland {
namespace {

using posix::UniqueFd;
using posix::writeAll;

constexpr const char* kModule = "Wayland";
constexpr const char* kFileName = "screencast-restore-token";
constexpr size_t kLongestToken = 512;

std::string stateFolder() {
  if (const char* dir = std::getenv("VUMO_CAPTURE_STATE_DIR"); dir && dir[0] == '/') return dir;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    return std::string(state) + "/VumoScreenCapture";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::string(home) + "/.local/state/VumoScreenCapture";
  }
  return "";
}

bool makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Everything below goes through this descriptor, so the folder that was checked is the one used.
// A folder someone else owns or may write in could hold their links or files under our names.
UniqueFd openPrivateFolder(const std::string& folder) {
  UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return dir;
  struct stat info {};
  const bool statted = fstat(dir.get(), &info) == 0;
  if (!statted || info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    platformLog(kPlatformLogWarning, kModule, __LINE__,
                "restore token folder %s is not private to this user (owner %d, mode %03o): no token kept",
                folder.c_str(), statted ? static_cast<int>(info.st_uid) : -1,
                statted ? static_cast<unsigned>(info.st_mode & 07777) : 0u);
    return UniqueFd();
  }
  return dir;
}

}  // namespace

RestoreTokenStore RestoreTokenStore::fromEnvironment() {
  const std::string folder = stateFolder();
  return RestoreTokenStore(folder.empty() ? "" : folder + "/" + kFileName);
}

bool RestoreTokenStore::wellFormed(const std::string& token) {
  if (token.empty() || token.size() > kLongestToken) return false;
  for (unsigned char c : token) {
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

std::string RestoreTokenStore::folder() const {
  const size_t slash = path_.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path_.substr(0, slash);
}

std::string RestoreTokenStore::fileName() const { return path_.substr(path_.rfind('/') + 1); }

std::optional<std::string> RestoreTokenStore::load() const {
  if (path_.empty()) return std::nullopt;
  const UniqueFd dir = openPrivateFolder(folder());
  if (!dir.valid()) return std::nullopt;
  // Never follows a link, never waits on a FIFO's writer, and reads no more than a token can be.
  const UniqueFd in(openat(dir.get(), fileName().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in.valid() && errno == ENOENT) return std::nullopt;
  struct stat info {};
  if (!in.valid() || fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    platformLog(kPlatformLogWarning, kModule, __LINE__, "restore token %s is not a regular file: forgotten",
                path_.c_str());
    forget();
    return std::nullopt;
  }
  char buffer[kLongestToken + 2];
  size_t length = 0;
  while (length < sizeof buffer) {
    const ssize_t n = read(in.get(), buffer + length, sizeof buffer - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  std::string token(buffer, length);
  if (!token.empty() && token.back() == '\n') token.pop_back();
  if (!wellFormed(token)) {
    platformLog(kPlatformLogWarning, kModule, __LINE__, "malformed restore token in %s: forgotten", path_.c_str());
    forget();
    return std::nullopt;
  }
  return token;
}

bool RestoreTokenStore::save(const std::string& token) const {
  if (path_.empty() || !wellFormed(token) || !makeFolders(folder())) return false;
  const UniqueFd dir = openPrivateFolder(folder());
  if (!dir.valid()) return false;
  // Written beside and renamed, so a crash never leaves half a token. Whatever has the side name
  // already (a link, someone's file with its own mode) is removed, and only a new file is written.
  const std::string partial = fileName() + ".part";
  unlinkat(dir.get(), partial.c_str(), 0);
  const UniqueFd out(openat(dir.get(), partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return false;
  const std::string line = token + "\n";
  const bool written = writeAll(out.get(), line.data(), line.size()).complete && fsync(out.get()) == 0;
  if (!written || renameat(dir.get(), partial.c_str(), dir.get(), fileName().c_str()) != 0) {
    unlinkat(dir.get(), partial.c_str(), 0);
    return false;
  }
  fsync(dir.get());
  return true;
}

void RestoreTokenStore::forget() const {
  if (path_.empty()) return;
  const UniqueFd dir = openPrivateFolder(folder());
  if (dir.valid()) unlinkat(dir.get(), fileName().c_str(), 0);
}

}  // namespace vumo::capture::wayland
