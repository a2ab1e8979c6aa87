#pragma once

#include <memory>

#include "capture/dispatch/serial_queue.h"

namespace vumo::capture {

// Applies changes of settings on a serial queue with bounded work, however often they are made: at most
// one task of the batch waits on the queue, holding the latest change of each setting. A setting changed
// again before that task ran drops its earlier change and moves behind the others, so the changes apply
// in the order of their latest making. The waiting task keeps the place in the queue of the first change
// it holds.
class SettingBatch {
 public:
  explicit SettingBatch(const std::shared_ptr<SerialQueue>& queue);
  ~SettingBatch();
  SettingBatch(const SettingBatch&) = delete;
  SettingBatch& operator=(const SettingBatch&) = delete;

  // setting: the caller's number for it. Nothing happens once the queue is gone.
  void change(int setting, SerialQueue::Task apply);

 private:
  struct State;
  std::weak_ptr<SerialQueue> queue_;
  std::shared_ptr<State> state_;
};

}  // namespace vumo::capture
