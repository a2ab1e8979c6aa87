#pragma once

#include <mutex>
#include <string>

namespace vumo::appdc {

enum class LogLevel { Notice, Warn, Error };

// One log for the whole process: lines from the host and from the library itself,
// each written whole with one write() so concurrent writers never interleave.
class Logger {
 public:
  static Logger &instance();

  // false: the folder or file cannot be used; the current destination stays.
  bool setFolder(const std::string &folder);
  bool write(LogLevel level, const char *line);

 private:
  Logger() = default;

  std::mutex mutex_;
  int fd_ = 2;  // stderr until a folder is set
};

// The library's own lines, printf-style, tagged "[AppDC]".
void logLine(LogLevel level, const char *format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vumo::appdc
