#include "screencapture/callbacks/callback_gate.h"

#include <algorithm>
#include <vector>

namespace {

// The gates this thread is inside of, innermost last.
thread_local std::vector<const CallbackGate *> t_entered;

}  // namespace

bool CallbackGate::enter() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  ++running_;
  t_entered.push_back(this);
  return true;
}

void CallbackGate::leave() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    t_entered.pop_back();
  }
  idle_.notify_all();
}

void CallbackGate::close() {
  const auto own = std::count(t_entered.begin(), t_entered.end(), this);
  std::unique_lock<std::mutex> lock(mutex_);
  closed_ = true;
  idle_.wait(lock, [this, own] { return running_ <= own; });
}

void CallbackGate::open() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = false;
}
