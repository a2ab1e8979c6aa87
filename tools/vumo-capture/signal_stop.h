#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

namespace vumo_capture {

// Turns SIGINT and SIGTERM into a request to stop, so that a capture ends with its summary. Made before
// any other thread starts (ours and the library's), as they inherit the blocked signals; a second signal
// ends the process.
class SignalStop {
 public:
  SignalStop();
  ~SignalStop();
  SignalStop(const SignalStop &) = delete;
  SignalStop &operator=(const SignalStop &) = delete;

  // The signal that asked to stop, 0 for none yet.
  int received() const { return received_.load(); }

 private:
  void wait();

  sigset_t previous_;
  std::atomic<int> received_{0};
  std::atomic<bool> closing_{false};
  std::thread waiter_;
};

}  // namespace vumo_capture
