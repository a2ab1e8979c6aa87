#pragma once

#include <mutex>

namespace vumo::appdc {

// One registered host callback with its user pointer. The lock is held during the call,
// so a host that unregisters before freeing its user data never sees a late call; it is
// recursive because a callback may re-register from inside itself.
template <typename Function>
class CallbackSlot {
 public:
  void set(Function function, void *user) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    function_ = function;
    user_ = function ? user : nullptr;
  }

  template <typename... Args>
  void call(Args... args) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (function_) function_(args..., user_);
  }

 private:
  std::recursive_mutex mutex_;
  Function function_ = nullptr;
  void *user_ = nullptr;
};

}  // namespace vumo::appdc
