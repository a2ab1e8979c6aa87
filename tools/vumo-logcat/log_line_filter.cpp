#include "log_line_filter.h"

#include <utility>

namespace vumo::logcat {
namespace {

constexpr std::string_view kSeverityOrder = "DIWECO";

struct line_parts {
  char level;
  std::string_view module;
  std::string_view message;
};

// [date time][elapsed][L][thread name:id][module:line]...
std::optional<line_parts> parse_line(std::string_view line) {
  std::string_view groups[5];
  std::size_t position = 0;
  for (std::string_view &group : groups) {
    if (position >= line.size() || line[position] != '[') {
      return std::nullopt;
    }
    const std::size_t close = line.find(']', position + 1);
    if (close == std::string_view::npos) {
      return std::nullopt;
    }
    group = line.substr(position + 1, close - position - 1);
    position = close + 1;
  }
  const std::string_view level = groups[2];
  const std::size_t colon = groups[4].rfind(':');
  if (level.size() != 1 || kSeverityOrder.find(level[0]) == std::string_view::npos ||
      colon == std::string_view::npos) {
    return std::nullopt;
  }
  if (position >= line.size() || line[position] != ':') {
    return std::nullopt;
  }
  return line_parts{level[0], groups[4].substr(0, colon), line.substr(position + 1)};
}

}  // namespace

std::optional<std::string_view> message_of_line(std::string_view line) {
  const std::optional<line_parts> parts = parse_line(line);
  if (!parts) {
    return std::nullopt;
  }
  return parts->message;
}

log_line_filter::log_line_filter(std::optional<std::string> module, std::optional<char> min_level)
    : module_(std::move(module)), min_level_(min_level), last_accepted_(!module_ && !min_level_) {}

bool log_line_filter::accepts(std::string_view line) {
  const std::optional<line_parts> parts = parse_line(line);
  if (!parts) {
    return last_accepted_;
  }
  bool accepted = true;
  if (module_ && parts->module != *module_) {
    accepted = false;
  }
  if (min_level_ && kSeverityOrder.find(parts->level) < kSeverityOrder.find(*min_level_)) {
    accepted = false;
  }
  last_accepted_ = accepted;
  return accepted;
}

}  // namespace vumo::logcat
