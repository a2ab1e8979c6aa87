#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "stored_frame.h"

namespace vumo_capture {

// Writes frames on a thread of its own, so that the capture callback only copies. Keeps at most a
// bounded backlog and counts what it had to drop.
class FrameWriter {
 public:
  // Writes one frame; false with the reason when it could not.
  using Output = std::function<bool(const StoredFrame &frame, std::string *reason)>;

  FrameWriter(Output output, size_t maxBacklog);
  ~FrameWriter();
  FrameWriter(const FrameWriter &) = delete;
  FrameWriter &operator=(const FrameWriter &) = delete;

  // Writes out the backlog and stops; push() drops frames afterwards.
  void finish();

  void push(StoredFrame frame);
  int written() const;
  int dropped() const;
  int failed() const;
  std::string firstFailure() const;

 private:
  void run();

  const Output output_;
  const size_t maxBacklog_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<StoredFrame> backlog_;
  bool stopping_ = false;
  int written_ = 0;
  int dropped_ = 0;
  int failed_ = 0;
  std::string firstFailure_;
  std::thread thread_;
};

}  // namespace vumo_capture
