#include "screencapture/log/LogHolder.h"

#include <exception>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "screencapture/log/error_report.h"
#include "screencapture/log/folders.h"
#include "screencapture/log/rotating_scrambled_file_sink.h"
#include "screencapture/log/scrambler.h"
#include "screencapture/log/thread_log_name.h"

namespace vumo::log {

bool LogHolder::Initialise(const char *folder, const char *log_name, const char *version_line) {
  if (folder == nullptr || *folder == '\0') {
    return false;
  }
  std::string directory(folder);
  if (!create_folders(directory)) {
    return false;
  }
  if (directory.back() != '/') {
    directory += '/';
  }
  if (log_name == nullptr) {
    return false;
  }

  std::unique_lock<writer_preferring_shared_mutex> exclusive(mutex_);
  // The old logger is drained before the new one opens what may be the same file.
  logger_.reset();
  try {
    auto sink = std::make_shared<rotating_scrambled_file_sink>(
        directory + log_name + ".txt", kMaxLogFileSize, kMaxLogFiles,
        std::string(default_scramble_key()));
    auto fresh = std::make_unique<logger>(std::move(sink), current_thread_log_name);
    fresh->set_level(level::debug);
    fresh->set_flush_level(level::debug);
    if (version_line != nullptr) {
      fresh->set_header(version_line);
    }
    logger_ = std::move(fresh);
    return true;
  } catch (const std::exception &error) {
    report_log_error(error.what());
  } catch (...) {
    report_log_error("");
  }
  return false;
}

void LogHolder::Print(level lvl, const char *module, int line, const char *format, va_list args) {
  std::shared_lock<writer_preferring_shared_mutex> shared(mutex_);
  if (logger_) {
    logger_->write_printf(lvl, module, line, format, args);
  }
}

void LogHolder::Release() {
  std::unique_lock<writer_preferring_shared_mutex> exclusive(mutex_);
  logger_.reset();
}

}  // namespace vumo::log
