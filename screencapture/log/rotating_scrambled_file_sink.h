#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <string>

#include "screencapture/log/deferred_close.h"
#include "screencapture/log/log_file.h"
#include "screencapture/log/log_file_names.h"
#include "screencapture/log/scrambler.h"

namespace vumo::log {

// Writes scrambled lines to name1.txt and rotates name1 -> name2 -> name3 when a line would take the
// current file past max_size; each new file starts with the header line. Only bytes written count
// toward the size, and nothing rotates while writes fail. A first file that was unlinked or moved
// away (its folder removed) is noticed within a second and made again, header first.
class rotating_scrambled_file_sink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Opens (appending to) the first file; no rotation happens here, however large it is.
  rotating_scrambled_file_sink(const std::string &base_name, std::size_t max_size,
                               std::size_t max_files, std::string key);

  void set_header(std::string header);

 protected:
  void sink_it_(const spdlog::details::log_msg &msg) override;
  // Every line goes straight to the kernel; there is nothing left to flush.
  void flush_() override {}

 private:
  // Opens the first file again when it is closed or no longer the file at its name; true when the
  // file so opened is empty, to be started with the header.
  bool reopen_if_gone();
  // Returns 0, or the error of the rename that failed.
  int rotate();
  void write_header(const spdlog::details::log_msg &trigger, int rename_error);
  // Counts what was written, and notes whether the write failed.
  void write_scrambled(spdlog::memory_buf_t &line);

  const log_file_names names_;
  const std::size_t max_size_;
  const std::size_t max_files_;
  const scrambler scrambler_;
  std::string header_;
  spdlog::memory_buf_t line_;
  log_file file_;
  // Closes each rotated-out oldest file off the writer's path.
  deferred_close release_;
  std::size_t current_size_ = 0;
  bool writes_failing_ = false;
  std::chrono::steady_clock::time_point next_reopen_;
  std::chrono::steady_clock::time_point next_name_check_;
};

}  // namespace vumo::log
