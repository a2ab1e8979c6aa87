/*
 * Passes frames from the pushing thread to an output function on a worker thread through a bounded
 * queue. push() queues or drops, run() takes frames in order, and finish() raises the stop flag
 * and joins. One mutex guards the queue, the flag and the counters.
 */
#include "frame_writer.h"

namespace vumo_capture {

FrameWriter::FrameWriter(Output output, size_t maxBacklog)
    : output_(std::move(output)), maxBacklog_(maxBacklog), thread_([this] { run(); }) {}

FrameWriter::~FrameWriter() { finish(); }

void FrameWriter::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // The check makes a second call harmless, such as the destructor's after an explicit finish().
  if (thread_.joinable()) thread_.join();
}

void FrameWriter::push(StoredFrame frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || backlog_.size() >= maxBacklog_) {
      ++dropped_;
      return;
    }
    backlog_.push_back(std::move(frame));
  }
  wake_.notify_one();
}

int FrameWriter::written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

int FrameWriter::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

int FrameWriter::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

std::string FrameWriter::firstFailure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firstFailure_;
}

void FrameWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !backlog_.empty(); });
    // Empty after the wait means stopping, so a remaining backlog is written first.
    if (backlog_.empty()) return;
    StoredFrame frame = std::move(backlog_.front());
    backlog_.pop_front();
    // Output runs unlocked so that push() need not wait for it.
    lock.unlock();
    std::string reason;
    const bool ok = output_(frame, &reason);
    lock.lock();
    if (ok) {
      ++written_;
    } else if (failed_++ == 0) {
      firstFailure_ = reason;
    }
  }
}

}  // namespace vumo_capture
