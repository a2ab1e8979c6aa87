#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "screencapture/log/scrambler.h"

namespace vumo::logcat {

// Reads a scrambled log file in pieces and hands on its complete lines, unscrambled, without the
// newline.
class scrambled_log_reader {
 public:
  using line_handler = std::function<void(std::string_view line)>;

  scrambled_log_reader(const log::scrambler &scrambler, line_handler on_line);

  // Reads what fd has from its current offset to its end. False on a read error.
  bool read_available(int fd);
  // Hands on a last line that has no newline (yet), and starts over for another file.
  void finish();

 private:
  const log::scrambler &scrambler_;
  line_handler on_line_;
  std::string pending_;
  std::size_t position_ = 0;
};

}  // namespace vumo::logcat
