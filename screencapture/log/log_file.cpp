#include "screencapture/log/log_file.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <spdlog/common.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "screencapture/log/folders.h"
#include "vumo_posix/write_all.h"

namespace vumo::log {
namespace {
constexpr int kOpenAttempts = 5;
constexpr auto kOpenRetryDelay = std::chrono::milliseconds(20);
}  // namespace

void log_file::open(const std::string &name, bool truncate) {
  close();
  name_ = name;
  const std::string folder = parent_folder(name);
  // The folder may have been removed while we were logging; opening reports what is still wrong.
  if (!folder.empty()) {
    create_folders(folder);
  }
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
  int error = 0;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (attempt > 0) {
      std::this_thread::sleep_for(kOpenRetryDelay);
    }
    fd_.reset(::open(name.c_str(), flags, 0666));
    if (fd_.valid()) {
      return;
    }
    error = errno;
  }
  throw spdlog::spdlog_ex("Failed opening file " + name + " for writing", error);
}

void log_file::write(const char *data, std::size_t size) {
  if (!fd_.valid()) {
    throw spdlog::spdlog_ex("Failed writing to file " + name_ + " (not open)");
  }
  const posix::WriteResult result = posix::writeAll(fd_.get(), data, size);
  if (result.complete) {
    return;
  }
  cut_back(result.written);
  if (result.error != 0) {
    throw spdlog::spdlog_ex("Failed writing to file " + name_, result.error);
  }
  throw spdlog::spdlog_ex("Failed writing to file " + name_);
}

void log_file::cut_back(std::size_t written) {
  if (written == 0) {
    return;
  }
  // Appending leaves the offset at the end of what this call wrote.
  const off_t end = ::lseek(fd_.get(), 0, SEEK_CUR);
  // A cut that fails leaves the partial line: there is nothing better to do with a file that refuses it.
  if (end >= static_cast<off_t>(written) && ::ftruncate(fd_.get(), end - static_cast<off_t>(written)) != 0) {
    return;
  }
}

bool log_file::still_at_its_name() const {
  struct stat open_file;
  struct stat named;
  return fd_.valid() && ::fstat(fd_.get(), &open_file) == 0 && open_file.st_nlink > 0 &&
         ::stat(name_.c_str(), &named) == 0 && named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino;
}

void log_file::close() { fd_.reset(); }

std::size_t log_file::size() const {
  struct stat info;
  if (!fd_.valid() || ::fstat(fd_.get(), &info) != 0) {
    return 0;
  }
  return static_cast<std::size_t>(info.st_size);
}

}  // namespace vumo::log
