#pragma once

#include <future>

namespace vumo::log {

// Closes file descriptors on a thread of its own. Closing the last descriptor of an unlinked file
// frees its pages, which for a rotated-out log of megabytes takes the writer longer than many lines.
// One close runs at a time; the destructor waits for it.
class deferred_close {
 public:
  deferred_close() = default;
  ~deferred_close();
  deferred_close(const deferred_close &) = delete;
  deferred_close &operator=(const deferred_close &) = delete;

  // Takes the descriptor over; a negative one is ignored.
  void hand_over(int fd);

 private:
  std::future<void> pending_;
};

}  // namespace vumo::log
