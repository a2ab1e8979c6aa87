#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vumo_capture {

// One frame kept for writing: BGRA rows of width * 4 bytes.
struct StoredFrame {
  int index = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
};

// Writes frames as RGB PNG files on a thread of its own, so that the capture callback only copies. Keeps
// at most a bounded backlog and counts what it had to drop.
class PngWriter {
 public:
  explicit PngWriter(std::string folder);
  ~PngWriter();
  // Writes out the backlog and stops; push() drops frames afterwards.
  PngWriter(const PngWriter &) = delete;
  PngWriter &operator=(const PngWriter &) = delete;

  void finish();

  void push(StoredFrame frame);
  int written() const;
  int dropped() const;
  int failed() const;

 private:
  void run();
  bool write(const StoredFrame &frame) const;

  const std::string folder_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<StoredFrame> backlog_;
  bool stopping_ = false;
  int written_ = 0;
  int dropped_ = 0;
  int failed_ = 0;
  std::thread thread_;
};

}  // namespace vumo_capture
