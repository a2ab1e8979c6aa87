#include "logger.h"

#include "file_system.h"
#include "vumo_posix/write_all.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace vumo::appdc {
namespace {

const char *levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Notice: return "notice";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
  }
  return "notice";
}

std::string timeStamp() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[64];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(now.tv_nsec / 1000000));
  return text;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Control characters are written escaped ("\n", "\r", "\t", "\xHH"): whatever values a line holds,
// one call stays one line of the file and nothing in it can pass for a line of its own.
void appendEscaped(std::string &text, const char *line, size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  size_t done = 0;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (!isControl(c)) continue;
    text.append(line + done, i - done);
    done = i + 1;
    text += '\\';
    switch (c) {
      case '\n': text += 'n'; break;
      case '\r': text += 'r'; break;
      case '\t': text += 't'; break;
      default:
        text += 'x';
        text += kHex[c >> 4];
        text += kHex[c & 0xf];
    }
  }
  text.append(line + done, length - done);
}

}  // namespace

Logger &Logger::instance() {
  // Never destroyed: threads of the host may still log while statics are torn down.
  static Logger *logger = new Logger;
  return *logger;
}

bool Logger::setFolder(const std::string &folder) {
  int error = makeDirectories(folder);
  int fd = -1;
  if (error == 0) {
    fd = ::open(joinPath(folder, "vumo_appdc.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                0644);
    if (fd < 0) error = errno;
  }
  if (fd < 0) {
    logLine(LogLevel::Error, "log folder \"%s\" cannot be used: %s", folder.c_str(), std::strerror(error));
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ != 2) ::close(fd_);
  fd_ = fd;
  return true;
}

bool Logger::write(LogLevel level, const char *line) {
  if (!line) return false;
  size_t length = std::strlen(line);
  // The host's lines often end in a newline of their own; the file gets one per line.
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
  std::string text = timeStamp();
  text += ' ';
  text += levelName(level);
  text += ' ';
  appendEscaped(text, line, length);
  text += '\n';
  std::lock_guard<std::mutex> lock(mutex_);
  return vumo::posix::writeAll(fd_, text.data(), text.size()).complete;
}

void logLine(LogLevel level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> text(static_cast<size_t>(needed > 0 ? needed : 0) + 9);
  std::memcpy(text.data(), "[AppDC] ", 8);
  std::vsnprintf(text.data() + 8, text.size() - 8, format, args);
  va_end(args);
  Logger::instance().write(level, text.data());
}

}  // namespace vumo::appdc
