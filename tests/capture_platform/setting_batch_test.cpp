#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/dispatch/serial_queue.h"
#include "capture/dispatch/setting_batch.h"

using vumo::capture::SerialQueue;
using vumo::capture::SettingBatch;

namespace {

// Holds the queue's thread until released, so that work piles up behind it as behind a slow task.
class HeldQueue {
 public:
  HeldQueue() : queue(SerialQueue::create("test.batch")) {
    std::promise<void> holding;
    queue->async([&holding, future = release_.get_future().share()] {
      holding.set_value();
      future.wait();
    });
    holding.get_future().wait();
  }
  ~HeldQueue() { release(); }
  void release() {
    if (!released_) release_.set_value();
    released_ = true;
    queue->waitForQueued();
  }
  std::shared_ptr<SerialQueue> queue;

 private:
  std::promise<void> release_;
  bool released_ = false;
};

class Journal {
 public:
  SerialQueue::Task note(std::string what) {
    return [this, what] {
      std::lock_guard<std::mutex> lock(mutex_);
      entries_.push_back(what);
    };
  }
  std::vector<std::string> entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

enum : int { kRate, kTarget, kCursor };

TEST(SettingBatch, TheLatestChangeOfEachSettingAppliesInTheOrderOfItsMakingAtTheFirstChangesPlace) {
  HeldQueue held;
  SettingBatch batch(held.queue);
  Journal journal;
  batch.change(kRate, journal.note("rate 5"));
  batch.change(kTarget, journal.note("window"));
  held.queue->async(journal.note("start"));
  batch.change(kCursor, journal.note("cursor off"));
  for (int i = 0; i < 1000; ++i) {
    batch.change(kTarget, journal.note("screen " + std::to_string(i)));
    batch.change(kRate, journal.note("rate " + std::to_string(i)));
  }
  EXPECT_EQ(held.queue->pendingCount(), 2u) << "one batch and the plain task, behind the holder";
  held.release();
  EXPECT_EQ(journal.entries(),
            (std::vector<std::string>{"cursor off", "screen 999", "rate 999", "start"}));
}

TEST(SettingBatch, AChangeMadeWhileTheBatchRunsIsAppliedAfterIt) {
  auto queue = SerialQueue::create("test.batch");
  SettingBatch batch(queue);
  Journal journal;
  batch.change(kRate, [&] {
    journal.note("rate 5")();
    batch.change(kRate, journal.note("rate 30"));
  });
  queue->waitForQueued();
  queue->waitForQueued();
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"rate 5", "rate 30"}));
}

TEST(SettingBatch, AChangeThatThrowsCostsTheOthersNothing) {
  auto queue = SerialQueue::create("test.batch");
  SettingBatch batch(queue);
  Journal journal;
  batch.change(kRate, [] { throw std::runtime_error("bad rate"); });
  batch.change(kTarget, journal.note("window"));
  queue->waitForQueued();
  EXPECT_EQ(journal.entries(), std::vector<std::string>{"window"});
}

TEST(SettingBatch, ChangesAfterTheQueueIsGoneAreDropped) {
  auto queue = SerialQueue::create("test.batch");
  SettingBatch batch(queue);
  queue.reset();
  bool ran = false;
  batch.change(kRate, [&] { ran = true; });
  EXPECT_FALSE(ran);
}

}  // namespace
