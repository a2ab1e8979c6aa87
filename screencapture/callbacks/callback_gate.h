#pragma once

#include <condition_variable>
#include <mutex>

// Lets host callbacks through until it is closed; closing waits for the calls still running on other
// threads, so that once it returns the host may free whatever its callbacks use. A callback that closes
// the gate itself (a host that shuts down from inside a callback) does not wait for its own call.
class CallbackGate {
 public:
  // Runs call unless the gate is closed; true when it ran.
  template <typename Call>
  bool pass(Call &&call) {
    if (!enter()) return false;
    const Leave leave{this};
    call();
    return true;
  }

  void close();
  // Lets calls through again after close().
  void open();

 private:
  struct Leave {
    CallbackGate *gate;
    ~Leave() { gate->leave(); }
  };
  bool enter();
  void leave();

  std::mutex mutex_;
  std::condition_variable idle_;
  bool closed_ = false;
  int running_ = 0;
};
