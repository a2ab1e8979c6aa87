#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "capture/platform_log.h"

namespace vumo::capture::wayland {

// The platform's log lines while it is installed; install it before the platform's threads start.
class PlatformLogRecorder {
 public:
  PlatformLogRecorder() { setPlatformLogSink(&record); }
  ~PlatformLogRecorder() {
    setPlatformLogSink(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }
  bool saw(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& line : lines_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static void record(int, const char* module, int, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::string(module) + ": " + text);
  }
  static inline std::mutex mutex_;
  static inline std::vector<std::string> lines_;
};

}  // namespace vumo::capture::wayland
