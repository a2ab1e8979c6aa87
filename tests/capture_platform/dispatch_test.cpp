#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/dispatch/main_queue.h"
#include "capture/dispatch/semaphore.h"
#include "capture/dispatch/serial_queue.h"
#include "capture/platform_log.h"
#include "vumo_test/wait_until.h"

using namespace std::chrono_literals;
using vumo::capture::SerialQueue;

namespace {

// Says when it is destroyed, to see that a queue releases what its tasks captured.
struct Witness {
  explicit Witness(std::promise<void>* gone) : gone(gone) {}
  ~Witness() { gone->set_value(); }
  std::promise<void>* gone;
};

TEST(SerialQueue, RunsTasksOneAtATimeInPostingOrderAcrossPosters) {
  auto queue = SerialQueue::create("test.order");
  constexpr int kPosters = 4, kTasks = 500;
  std::mutex seenMutex;
  std::vector<std::vector<int>> seen(kPosters);
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};

  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kTasks; ++i) {
        queue->async([&, p, i] {
          if (running.fetch_add(1) != 0) overlapped = true;
          {
            std::lock_guard<std::mutex> lock(seenMutex);
            seen[p].push_back(i);
          }
          running.fetch_sub(1);
        });
      }
    });
  }
  for (auto& t : posters) t.join();
  ASSERT_TRUE(queue->waitForQueued());

  EXPECT_FALSE(overlapped);
  for (int p = 0; p < kPosters; ++p) {
    ASSERT_EQ(seen[p].size(), size_t(kTasks));
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(seen[p][i], i) << "poster " << p;
  }
}

TEST(SerialQueue, DelayedTasksRunByDueTimeAndEqualTimesInPostingOrder) {
  auto queue = SerialQueue::create("test.delayed");
  std::vector<int> order;  // written on the queue only
  std::promise<void> started;
  std::promise<void> release;
  auto gate = release.get_future().share();
  // Holding the queue while posting makes the due times independent of posting speed.
  queue->async([&started, gate] {
    started.set_value();
    gate.wait();
  });
  started.get_future().wait();
  queue->asyncAfter(60ms, [&] { order.push_back(3); });
  queue->asyncAfter(20ms, [&] { order.push_back(1); });
  queue->asyncAfter(20ms, [&] { order.push_back(2); });
  queue->asyncAfter(0ms, [&] { order.push_back(0); });
  release.set_value();

  ASSERT_TRUE(vumo::test::waitUntil([&] {
    std::promise<size_t> size;
    queue->async([&] { size.set_value(order.size()); });
    return size.get_future().get() == 4;
  }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(SerialQueue, WaitForQueuedCoversEarlierTasksAndRefusesToDeadlockOnItsOwnQueue) {
  auto queue = SerialQueue::create("test.wait");
  std::atomic<int> done{0};
  for (int i = 0; i < 100; ++i) {
    queue->async([&] {
      std::this_thread::sleep_for(100us);
      ++done;
    });
  }
  EXPECT_TRUE(queue->waitForQueued());
  EXPECT_EQ(done.load(), 100);

  std::promise<bool> inner;
  queue->async([&] { inner.set_value(queue->waitForQueued()); });
  EXPECT_FALSE(inner.get_future().get());
  EXPECT_FALSE(queue->isCurrent());
}

TEST(SerialQueue, DestructionRunsDueTasksAndDropsPendingDelayedOnesWithTheirCaptures) {
  std::promise<void> delayedGone;
  auto delayedGoneFuture = delayedGone.get_future();
  std::atomic<bool> delayedRan{false};
  std::atomic<int> dueRan{0};
  {
    auto queue = SerialQueue::create("test.shutdown");
    auto witness = std::make_shared<Witness>(&delayedGone);
    queue->asyncAfter(1h, [witness, &delayedRan] { delayedRan = true; });
    witness.reset();
    for (int i = 0; i < 10; ++i) queue->async([&] { ++dueRan; });
  }
  EXPECT_EQ(dueRan.load(), 10);
  EXPECT_FALSE(delayedRan);
  EXPECT_EQ(delayedGoneFuture.wait_for(0s), std::future_status::ready) << "the delayed task's capture leaked";
}

TEST(SerialQueue, LastReferenceDroppedByItsOwnTaskEndsCleanly) {
  std::promise<void> gone;
  auto goneFuture = gone.get_future();
  std::promise<void> outerDropped;
  auto outerDroppedFuture = outerDropped.get_future().share();
  std::weak_ptr<SerialQueue> weak;
  {
    auto queue = SerialQueue::create("test.self");
    weak = queue;
    auto witness = std::make_shared<Witness>(&gone);
    // Once the test has let go, the task holds the only reference: dropping it destroys the queue on
    // the queue's own thread.
    auto holder = std::make_shared<std::shared_ptr<SerialQueue>>(queue);
    queue->async([holder, witness, outerDroppedFuture] {
      outerDroppedFuture.wait();
      holder->reset();
    });
    queue->asyncAfter(1h, [witness] {});
  }
  outerDropped.set_value();
  ASSERT_EQ(goneFuture.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(weak.expired());
}

TEST(SerialQueue, TasksPostedByTasksRunAfterTheirPoster) {
  auto queue = SerialQueue::create("test.nested");
  std::vector<int> order;
  std::weak_ptr<SerialQueue> weak = queue;
  queue->async([&, weak] {
    order.push_back(1);
    if (auto q = weak.lock()) q->async([&] { order.push_back(3); });
    order.push_back(2);
  });
  ASSERT_TRUE(queue->waitForQueued());
  ASSERT_TRUE(queue->waitForQueued());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// The platform log's records, from whichever thread writes them.
std::mutex platformRecordsMutex;
std::vector<std::string> platformRecords;

void recordPlatformLog(int, const char*, int, const char* format, va_list args) {
  char text[256];
  vsnprintf(text, sizeof text, format, args);
  std::lock_guard<std::mutex> lock(platformRecordsMutex);
  platformRecords.emplace_back(text);
}

stack_t alternateStack() {
  stack_t stack{};
  sigaltstack(nullptr, &stack);
  return stack;
}

struct NotAnException {};

TEST(SerialQueue, AThrowingTaskIsLoggedAndTheQueueRunsItsLaterTasksOnItsAlternateStack) {
  const std::shared_ptr<SerialQueue> queues[] = {SerialQueue::create("test.throwing"), vumo::capture::mainQueue()};
  for (const auto& queue : queues) {
    SCOPED_TRACE(queue->name());
    platformRecords.clear();
    vumo::capture::setPlatformLogSink(&recordPlatformLog);
    std::vector<int> order;  // written on the queue only
    stack_t before{}, after{};
    queue->async([&] {
      before = alternateStack();
      order.push_back(1);
    });
    queue->async([] { throw std::runtime_error("broken task"); });
    queue->async([] { throw NotAnException(); });
    queue->async([&] {
      after = alternateStack();
      order.push_back(2);
    });
    ASSERT_TRUE(queue->waitForQueued());
    vumo::capture::setPlatformLogSink(nullptr);

    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    const std::string prefix = "a task on queue " + queue->name() + " threw: ";
    std::lock_guard<std::mutex> lock(platformRecordsMutex);
    EXPECT_EQ(platformRecords, (std::vector<std::string>{prefix + "broken task", prefix + "unknown exception"}));
    EXPECT_FALSE(after.ss_flags & SS_DISABLE) << "the worker lost its alternate stack";
    EXPECT_EQ(after.ss_sp, before.ss_sp);
  }
}

TEST(MainQueue, IsOneProcessWideQueueWithItsOwnThread) {
  auto first = vumo::capture::mainQueue();
  ASSERT_EQ(first, vumo::capture::mainQueue());
  std::promise<std::thread::id> ranOn;
  first->async([&] { ranOn.set_value(std::this_thread::get_id()); });
  EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());
}

TEST(Semaphore, CountOneAdmitsOneHolderAtATime) {
  vumo::capture::Semaphore semaphore(1);
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        semaphore.wait();
        if (inside.fetch_add(1) != 0) overlapped = true;
        inside.fetch_sub(1);
        semaphore.signal();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(semaphore.waitFor(0s));
  EXPECT_FALSE(semaphore.waitFor(1ms)) << "count 1 was taken, nothing signalled";
}

}  // namespace
