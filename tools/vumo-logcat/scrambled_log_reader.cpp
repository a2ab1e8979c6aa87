#include "scrambled_log_reader.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace vumo::logcat {

scrambled_log_reader::scrambled_log_reader(const log::scrambler &scrambler, line_handler on_line)
    : scrambler_(scrambler), on_line_(std::move(on_line)) {}

bool scrambled_log_reader::read_available(int fd) {
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      return true;
    }
    scrambler_.apply(chunk, static_cast<std::size_t>(got), position_);
    pending_.append(chunk, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t newline = pending_.find('\n'); newline != std::string::npos;
         newline = pending_.find('\n', start)) {
      on_line_(std::string_view(pending_).substr(start, newline - start));
      start = newline + 1;
    }
    pending_.erase(0, start);
  }
}

void scrambled_log_reader::finish() {
  if (!pending_.empty()) {
    on_line_(pending_);
  }
  pending_.clear();
  position_ = 0;
}

}  // namespace vumo::logcat
