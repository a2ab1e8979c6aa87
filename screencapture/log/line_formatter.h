#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <spdlog/formatter.h>

namespace vumo::log {

// Formats a record as
//   [MMDD hh:mm:ss.mmm][elapsed ms][L][thread name:thread id][module:line][tag]...:message\n
// with "[:]" as the source of a record without a line. Control characters in the thread name, module,
// tags and message are written escaped, so the only newline ends the record. The local date and time
// up to the seconds are worked out once per second.
class line_formatter final : public spdlog::formatter {
 public:
  // Elapsed milliseconds count from init_steady_ns, the logger's creation.
  explicit line_formatter(std::int64_t init_steady_ns);

  void format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) override;
  std::unique_ptr<spdlog::formatter> clone() const override;

 private:
  void append_date_time(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest);

  std::int64_t init_steady_ns_;
  std::time_t cached_second_ = 0;
  bool has_cached_second_ = false;
  char cached_prefix_[15] = {};  // "[MMDD hh:mm:ss."
};

}  // namespace vumo::log
