#pragma once

#include <utility>

namespace vumo::crash {

// Gives the calling thread an alternate signal stack of its own, so that the crash handler can still
// run after a stack overflow on it. Once per thread (later calls do nothing); the stack is released
// when the thread ends. Any thread may call it, before or after the handler is installed.
void ensureAlternateSignalStack();

// Wraps a task for a thread pool whose threads the project does not start (Qt's global pool): the
// worker gets its alternate stack before the task runs.
template <typename Task>
auto onAlternateStack(Task task) {
  return [task = std::move(task)](auto &&...args) mutable -> decltype(auto) {
    ensureAlternateSignalStack();
    return task(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace vumo::crash
