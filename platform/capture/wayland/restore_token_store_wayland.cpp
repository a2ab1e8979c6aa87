#include "capture/wayland/restore_token_store_wayland.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "capture/platform_log.h"

namespace vumo::capture::wayland {
namespace {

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

std::optional<std::string> RestoreTokenStore::load() const {
  if (path_.empty()) return std::nullopt;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  std::string token = text.str();
  if (!token.empty() && token.back() == '\n') token.pop_back();
  if (!wellFormed(token)) {
    platformLog(kPlatformLogWarning, kModule, __LINE__, "malformed restore token in %s: forgotten", path_.c_str());
    forget();
    return std::nullopt;
  }
  return token;
}

bool RestoreTokenStore::save(const std::string& token) const {
  if (path_.empty() || !wellFormed(token)) return false;
  const size_t slash = path_.rfind('/');
  if (slash == std::string::npos || !makeFolders(path_.substr(0, slash))) return false;
  // Written beside and renamed, so a crash never leaves half a token.
  const std::string partial = path_ + ".part";
  const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string line = token + "\n";
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  if (!written || std::rename(partial.c_str(), path_.c_str()) != 0) {
    unlink(partial.c_str());
    return false;
  }
  return true;
}

void RestoreTokenStore::forget() const {
  if (!path_.empty()) unlink(path_.c_str());
}

}  // namespace vumo::capture::wayland
