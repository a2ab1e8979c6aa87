#include "screencapture/log/line_formatter.h"

#include <chrono>
#include <fmt/format.h>

#include "screencapture/log/control_escape.h"
#include "screencapture/log/log_record.h"

namespace vumo::log {
namespace {

constexpr char kLevelLetters[] = "DIWECO";

char level_letter(spdlog::level::level_enum level) {
  // spdlog's levels are ours shifted by its extra "trace" level, which we never log.
  const int index = static_cast<int>(level) - static_cast<int>(spdlog::level::debug);
  return kLevelLetters[index < 0 ? 0 : index > 5 ? 5 : index];
}

char *two_digits(char *out, int value) {
  out[0] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

void append(spdlog::memory_buf_t &dest, std::string_view text) {
  dest.append(text.data(), text.data() + text.size());
}

template <typename Integer>
void append_number(spdlog::memory_buf_t &dest, Integer value) {
  const fmt::format_int digits(value);
  dest.append(digits.data(), digits.data() + digits.size());
}

}  // namespace

line_formatter::line_formatter(std::int64_t init_steady_ns) : init_steady_ns_(init_steady_ns) {}

std::unique_ptr<spdlog::formatter> line_formatter::clone() const {
  return std::make_unique<line_formatter>(init_steady_ns_);
}

void line_formatter::append_date_time(const spdlog::details::log_msg &msg,
                                      spdlog::memory_buf_t &dest) {
  using namespace std::chrono;
  const auto since_epoch = msg.time.time_since_epoch();
  const std::time_t second = static_cast<std::time_t>(duration_cast<seconds>(since_epoch).count());
  if (!has_cached_second_ || second != cached_second_) {
    std::tm local{};
    ::localtime_r(&second, &local);
    char *out = cached_prefix_;
    *out++ = '[';
    out = two_digits(out, local.tm_mon + 1);
    out = two_digits(out, local.tm_mday);
    *out++ = ' ';
    out = two_digits(out, local.tm_hour);
    *out++ = ':';
    out = two_digits(out, local.tm_min);
    *out++ = ':';
    out = two_digits(out, local.tm_sec);
    *out = '.';
    cached_second_ = second;
    has_cached_second_ = true;
  }
  dest.append(cached_prefix_, cached_prefix_ + sizeof cached_prefix_);
  const int millis = static_cast<int>(duration_cast<milliseconds>(since_epoch).count() % 1000);
  const char digits[4] = {static_cast<char>('0' + millis / 100),
                          static_cast<char>('0' + millis / 10 % 10),
                          static_cast<char>('0' + millis % 10), ']'};
  dest.append(digits, digits + 4);
}

void line_formatter::format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) {
  const std::string_view payload(msg.payload.data(), msg.payload.size());
  record_fields fields;
  if (!decode_record(payload, fields)) {
    fields.steady_ns = init_steady_ns_;
    fields.message = payload;
  }

  append_date_time(msg, dest);

  dest.push_back('[');
  append_number(dest, (fields.steady_ns - init_steady_ns_) / 1000000);
  dest.push_back(']');

  const char level[3] = {'[', level_letter(msg.level), ']'};
  dest.append(level, level + 3);

  dest.push_back('[');
  append_escaped(dest, fields.thread_name);
  dest.push_back(':');
  append_number(dest, msg.thread_id);
  dest.push_back(']');

  if (msg.source.line != 0) {
    dest.push_back('[');
    append_escaped(dest, fields.module);
    dest.push_back(':');
    append_number(dest, msg.source.line);
    dest.push_back(']');
  } else {
    append(dest, "[:]");
  }

  append_escaped(dest, fields.tags);
  dest.push_back(':');
  append_escaped(dest, fields.message);
  dest.push_back('\n');
}

}  // namespace vumo::log
