#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vumo::logcat {

// Decides which decoded lines to print. A line without the log's layout continues the record
// before it (a message with a newline in it) and shares its fate.
class log_line_filter {
 public:
  log_line_filter(std::optional<std::string> module, std::optional<char> min_level);

  bool accepts(std::string_view line);

 private:
  std::optional<std::string> module_;
  std::optional<char> min_level_;
  bool last_accepted_;
};

}  // namespace vumo::logcat
