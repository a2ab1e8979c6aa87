#pragma once

#include <atomic>
#include <cstdarg>

#include "screencapture/log/LogHolder.h"
#include "screencapture/log/log_file_names.h"

namespace vumo::log {

inline constexpr char kSdkVersion[] = "6.28.0.35963";

// The log front object: the level filter in front of the log holder.
class LogFacility {
 public:
  LogFacility() = default;
  LogFacility(const LogFacility &) = delete;
  LogFacility &operator=(const LogFacility &) = delete;

  // The library's instance: created with level 0 on first use and never destroyed, so that logging
  // from any static destructor stays safe. Its logger is drained when the library goes away.
  static LogFacility &shared();

  // (Re)initialises the log files in folder; an unusable folder keeps the current files.
  void SetLogFolder(const char *folder);
  void SetLevel(int level);
  int level() const { return level_.load(std::memory_order_relaxed); }

  void Print(int level, const char *module, int line, const char *format, va_list args);

  // Writes out everything queued and stops writing; a later SetLogFolder starts again.
  void Shutdown() { holder_.Release(); }

 private:
  LogHolder holder_;
  // Read by every Print without a lock; atomic only so that a concurrent SetLevel is well defined.
  std::atomic<int> level_{0};
};

}  // namespace vumo::log
