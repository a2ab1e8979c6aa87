#include "screencapture/log/error_report.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace vumo::log {

void report_log_error(const std::string &description) {
  static std::mutex mutex;
  static std::chrono::steady_clock::time_point next_report;
  static unsigned long suppressed = 0;

  const std::lock_guard<std::mutex> guard(mutex);
  const auto now = std::chrono::steady_clock::now();
  if (now < next_report) {
    ++suppressed;
    return;
  }
  next_report = now + std::chrono::seconds(1);
  const char *text = description.empty() ? "Unknown exception in logger" : description.c_str();
  if (suppressed > 0) {
    std::fprintf(stderr, "vumo capture log: %s (%lu more errors suppressed)\n", text, suppressed);
  } else {
    std::fprintf(stderr, "vumo capture log: %s\n", text);
  }
  suppressed = 0;
}

}  // namespace vumo::log
