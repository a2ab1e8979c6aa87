#include "screencapture/log/rotating_scrambled_file_sink.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <utility>

#include "screencapture/log/log_record.h"

namespace vumo::log {
namespace {

constexpr int kRenameAttempts = 4;
constexpr std::size_t kKeptLineCapacity = 64 * 1024;
constexpr auto kRenameRetryDelay = std::chrono::milliseconds(100);
// A file that could not be reopened is retried at most this often, so that a lasting failure
// costs the worker one round of open attempts per interval instead of one per line.
constexpr auto kReopenInterval = std::chrono::seconds(1);
// How often the open file is checked to be still the one at its name: lines written to a file
// someone unlinked (or whose folder was removed) are lost, so this bounds the loss to an interval.
constexpr auto kNameCheckInterval = std::chrono::seconds(1);

bool file_exists(const std::string &name) { return ::access(name.c_str(), F_OK) == 0; }

int rename_with_retries(const std::string &source, const std::string &target) {
  int error = 0;
  for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
    if (attempt > 0) {
      std::this_thread::sleep_for(kRenameRetryDelay);
    }
    std::remove(target.c_str());
    if (std::rename(source.c_str(), target.c_str()) == 0) {
      return 0;
    }
    error = errno;
  }
  return error;
}

}  // namespace

rotating_scrambled_file_sink::rotating_scrambled_file_sink(const std::string &base_name,
                                                           std::size_t max_size,
                                                           std::size_t max_files, std::string key)
    : names_(base_name), max_size_(max_size), max_files_(max_files), scrambler_(std::move(key)) {
  file_.open(names_.numbered(1), false);
  current_size_ = file_.size();
}

void rotating_scrambled_file_sink::set_header(std::string header) {
  const std::lock_guard<std::mutex> guard(mutex_);
  header_ = std::move(header);
}

void rotating_scrambled_file_sink::sink_it_(const spdlog::details::log_msg &msg) {
  // Kept from line to line: long lines cost no allocation each.
  spdlog::memory_buf_t &line = line_;
  line.clear();
  formatter_->format(msg, line);
  const bool started_anew = reopen_if_gone();

  // While writes fail (a full disk) nothing grows, and rotating would only push away the files
  // that tell what led to the failure.
  if (!writes_failing_ && current_size_ + line.size() > max_size_) {
    const int rename_error = rotate();
    current_size_ = 0;
    write_header(msg, rename_error);
  } else if (started_anew) {
    write_header(msg, 0);
  }
  write_scrambled(line);
  // One huge line should not pin its memory for the worker's life.
  if (line.capacity() > kKeptLineCapacity) {
    line_ = spdlog::memory_buf_t();
  }
}

bool rotating_scrambled_file_sink::reopen_if_gone() {
  const auto now = std::chrono::steady_clock::now();
  if (file_.is_open()) {
    if (now < next_name_check_) {
      return false;
    }
    next_name_check_ = now + kNameCheckInterval;
    if (file_.still_at_its_name()) {
      return false;
    }
  } else if (now < next_reopen_) {
    throw spdlog::spdlog_ex("Failed writing to file " + names_.numbered(1) + " (not open)");
  }
  next_reopen_ = now + kReopenInterval;
  file_.open(names_.numbered(1), false);
  current_size_ = file_.size();
  return current_size_ == 0;
}

int rotating_scrambled_file_sink::rotate() {
  file_.close();
  // Held open across its removal, so that freeing its pages happens on the release thread.
  const int oldest = ::open(names_.numbered(max_files_).c_str(), O_RDONLY | O_CLOEXEC);
  int failure = 0;
  for (std::size_t index = max_files_; index-- > 1;) {
    const std::string source = names_.numbered(index);
    if (!file_exists(source)) {
      continue;
    }
    const std::string target = names_.numbered(index + 1);
    int error = rename_with_retries(source, target);
    if (error != 0) {
      error = rename_with_retries(source, target);
    }
    if (error != 0) {
      // The current file is emptied and reused below. Shifting the younger files on would only
      // move that empty file over the older one that could not be moved: stop here.
      failure = error;
      break;
    }
  }
  release_.hand_over(oldest);
  file_.open(names_.numbered(1), true);
  return failure;
}

void rotating_scrambled_file_sink::write_header(const spdlog::details::log_msg &trigger,
                                                int rename_error) {
  std::string text = header_;
  if (rename_error != 0) {
    text += "{rename_error:" + std::to_string(rename_error) + "}";
  }
  if (text.empty()) {
    return;
  }
  record_fields trigger_fields;
  decode_record(std::string_view(trigger.payload.data(), trigger.payload.size()), trigger_fields);
  record_fields fields;
  fields.steady_ns = trigger_fields.steady_ns;
  fields.message = text;
  spdlog::memory_buf_t payload;
  encode_record(fields, payload);

  // Stamped with the moment and thread of writing; elapsed time is the triggering record's.
  const spdlog::details::log_msg header(spdlog::source_loc{}, trigger.logger_name,
                                        spdlog::level::info,
                                        std::string_view(payload.data(), payload.size()));
  spdlog::memory_buf_t line;
  formatter_->format(header, line);
  write_scrambled(line);
}

void rotating_scrambled_file_sink::write_scrambled(spdlog::memory_buf_t &line) {
  scrambler_.apply_to_line(line.data(), line.size());
  try {
    file_.write(line.data(), line.size());
  } catch (const spdlog::spdlog_ex &) {
    writes_failing_ = true;
    throw;
  }
  writes_failing_ = false;
  current_size_ += line.size();
}

}  // namespace vumo::log
