#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace vumo::capture {

// A serial queue: one thread runs the posted tasks one after the other, in the order they became due.
// Tasks must not rely on `this` of their poster alone: capture a shared_ptr or weak_ptr to what they use.
// A task that throws is logged through the platform log, and the queue goes on with the next one.
//
// Destroying the queue lets the tasks already due run to the end, drops delayed tasks that are not due
// yet (their captures are released unrun), and joins the thread; when the last reference goes away on
// the queue's own thread, the thread finishes the same way on its own.
class SerialQueue {
 public:
  using Task = std::function<void()>;

  static std::shared_ptr<SerialQueue> create(std::string name);
  ~SerialQueue();

  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& name() const;

  void async(Task task);
  void asyncAfter(std::chrono::nanoseconds delay, Task task);

  // Blocks until every task posted (and due) before this call has run. Delayed tasks that are not due yet
  // are not waited for. Returns false at once when called from a task of this queue, where waiting could
  // never end.
  bool waitForQueued();

  // True inside a task of this queue.
  bool isCurrent() const;

  // Tasks posted that have not started yet, delayed ones included.
  size_t pendingCount() const;

 private:
  struct State;
  explicit SerialQueue(std::string name);
  std::shared_ptr<State> state_;
};

// Runs the task; an exception leaving it is logged as thrown by a task of the named queue instead.
void runCaught(const std::string& queue, const SerialQueue::Task& task) noexcept;

}  // namespace vumo::capture
