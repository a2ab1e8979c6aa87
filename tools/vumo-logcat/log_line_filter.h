#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vumo::logcat {

// The message of a line in the log's layout ("[date time][elapsed][L][thread][module:line]:message"),
// nullopt for any other line.
std::optional<std::string_view> message_of_line(std::string_view line);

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
