#pragma once

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string_view>

#include "screencapture/log/logger.h"
#include "screencapture/log/writer_preferring_shared_mutex.h"

namespace vumo::log {

inline constexpr std::size_t kMaxLogFileSize = 5 * 1024 * 1024;
inline constexpr std::size_t kMaxLogFiles = 3;

// Owns the current logger and swaps it when the log is re-initialised.
class LogHolder {
 public:
  LogHolder() = default;
  LogHolder(const LogHolder &) = delete;
  LogHolder &operator=(const LogHolder &) = delete;
  ~LogHolder() { Release(); }

  // Starts a logger writing log_name + "1.txt" (and its rotations) in folder, creating the folder
  // with its parents. Returns false, keeping the current logger, when the folder is null, empty or
  // cannot be created; false without a logger when the file itself cannot be opened.
  bool Initialise(const char *folder, const char *log_name, const char *version_line);

  // A printf-formatted message, printed straight into the record.
  void Print(level lvl, const char *module, int line, const char *format, va_list args);

  // Drains and joins the current logger; writes are dropped until the next Initialise.
  void Release();

 private:
  // Writers share it for as long as they use the logger; Initialise takes it alone, so no record
  // reaches a logger that is being drained and none is dropped while the next one starts. Writer
  // preference keeps a steady stream of log calls from holding Initialise off.
  writer_preferring_shared_mutex mutex_;
  std::unique_ptr<logger> logger_;
};

}  // namespace vumo::log
