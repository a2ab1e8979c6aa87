#include "screencapture/log/LogFacility.h"

#include <string>

#include "screencapture/log/LogPrint.h"

namespace vumo::log {
namespace {

// LogPrint levels 1..4 (error, warning, notice, debug) as logger levels.
level logger_level_for(int print_level) {
  static constexpr level kLevels[] = {level::error, level::warn, level::info, level::debug};
  return kLevels[print_level - kLogError];
}

// Drains the shared instance's queue when the library is unloaded or the process exits: records
// still queued would be lost, and a worker thread left running would execute unmapped code after
// the library is closed.
struct DrainAtUnload {
  ~DrainAtUnload() { LogFacility::shared().Shutdown(); }
} drain_at_unload;

}  // namespace

LogFacility &LogFacility::shared() {
  static LogFacility *const instance = new LogFacility;
  return *instance;
}

void LogFacility::SetLogFolder(const char *folder) {
  const std::string version_line = std::string("*** SDK Version: ") + kSdkVersion;
  holder_.Initialise(folder, kCaptureLogName, version_line.c_str());
}

void LogFacility::SetLevel(int level) { level_.store(level, std::memory_order_relaxed); }

void LogFacility::Print(int print_level, const char *module, int line, const char *format,
                        va_list args) {
  // Filtering first spares silent callers the formatting; the outcome is the same.
  if (print_level < kLogError || print_level > kLogDebug || print_level > this->level()) {
    return;
  }
  try {
    holder_.Print(logger_level_for(print_level), module, line, format, args);
  } catch (...) {
    // A failure to log never reaches the caller.
  }
}

}  // namespace vumo::log
