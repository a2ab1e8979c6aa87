#include "capture/dispatch/serial_queue.h"

#include "capture/platform_log.h"
#include "vumo_crash/alternate_stack.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace vumo::capture {

using Clock = std::chrono::steady_clock;

namespace {
// The queue whose worker runs on this thread; set once when the worker starts.
thread_local const void* tCurrentQueue = nullptr;

// Never throws: a record the sink cannot write is dropped.
void reportThrowingTask(const std::string& queue, const char* what) noexcept {
  try {
    platformLog(kPlatformLogError, "Platform", __LINE__, "a task on queue %s threw: %s", queue.c_str(), what);
  } catch (...) {
  }
}

}  // namespace

// An exception leaving a task would end the process from the worker thread: it stops here, is logged,
// and the queue goes on with its next task.
void runCaught(const std::string& queue, const SerialQueue::Task& task) noexcept {
  try {
    task();
  } catch (const std::exception& e) {
    reportThrowingTask(queue, e.what());
  } catch (...) {
    reportThrowingTask(queue, "unknown exception");
  }
}

// The worker owns a reference to the state, so a queue released on its own thread can still finish.
struct SerialQueue::State {
  explicit State(std::string n) : name(std::move(n)) {}

  const std::string name;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> ready;
  std::multimap<Clock::time_point, Task> delayed;  // equal times keep their posting order
  bool stopping = false;
  std::thread thread;

  static void run(const std::shared_ptr<State>& self);
};

void SerialQueue::State::run(const std::shared_ptr<State>& self) {
  // Thread names are limited to 15 characters; the tail of a reverse-DNS name says the most.
  const std::string& n = self->name;
  pthread_setname_np(pthread_self(), n.substr(n.size() > 15 ? n.size() - 15 : 0).c_str());
  tCurrentQueue = self.get();
  // A stack overflow in a task still reaches the host's crash handler.
  vumo::crash::ensureAlternateSignalStack();

  std::unique_lock<std::mutex> lock(self->mutex);
  for (;;) {
    const auto now = Clock::now();
    while (!self->delayed.empty() && self->delayed.begin()->first <= now) {
      self->ready.push_back(std::move(self->delayed.begin()->second));
      self->delayed.erase(self->delayed.begin());
    }
    if (!self->ready.empty()) {
      Task task = std::move(self->ready.front());
      self->ready.pop_front();
      lock.unlock();
      runCaught(self->name, task);
      task = nullptr;  // captures are released outside the lock: their destructors may post again
      lock.lock();
      continue;
    }
    if (self->stopping) break;
    if (self->delayed.empty()) {
      self->wake.wait(lock);
    } else {
      self->wake.wait_until(lock, self->delayed.begin()->first);
    }
  }
  auto dropped = std::move(self->delayed);
  self->delayed.clear();
  lock.unlock();
  dropped.clear();
}

std::shared_ptr<SerialQueue> SerialQueue::create(std::string name) {
  return std::shared_ptr<SerialQueue>(new SerialQueue(std::move(name)));
}

SerialQueue::SerialQueue(std::string name) : state_(std::make_shared<State>(std::move(name))) {
  state_->thread = std::thread([state = state_] { State::run(state); });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (isCurrent()) {
    state_->thread.detach();
  } else {
    state_->thread.join();
  }
}

const std::string& SerialQueue::name() const { return state_->name; }

size_t SerialQueue::pendingCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ready.size() + state_->delayed.size();
}

void SerialQueue::async(Task task) {
  if (!task) return;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->ready.push_back(std::move(task));
  }
  state_->wake.notify_one();
}

void SerialQueue::asyncAfter(std::chrono::nanoseconds delay, Task task) {
  if (!task) return;
  if (delay <= std::chrono::nanoseconds::zero()) {
    async(std::move(task));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->delayed.emplace(Clock::now() + delay, std::move(task));
  }
  state_->wake.notify_one();
}

bool SerialQueue::waitForQueued() {
  if (isCurrent()) return false;
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  async([done] { done->set_value(); });
  finished.wait();
  return true;
}

bool SerialQueue::isCurrent() const { return tCurrentQueue == state_.get(); }

}  // namespace vumo::capture
