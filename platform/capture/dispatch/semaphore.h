#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vumo::capture {

// A counting semaphore (the library guards delegate references with one of count 1).
class Semaphore {
 public:
  explicit Semaphore(long count) : count_(count) {}

  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    available_.wait(lock, [this] { return count_ > 0; });
    --count_;
  }

  // False when the time ran out without the semaphore becoming available.
  bool waitFor(std::chrono::nanoseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!available_.wait_for(lock, timeout, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
  }

  void signal() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
    }
    available_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  long count_;
};

}  // namespace vumo::capture
