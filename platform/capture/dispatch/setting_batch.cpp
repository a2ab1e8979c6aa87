#include "capture/dispatch/setting_batch.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vumo::capture {

struct SettingBatch::State {
  struct Change {
    int setting;
    SerialQueue::Task apply;
  };
  std::mutex mutex;
  std::vector<Change> waiting;  // at most one per setting, oldest first
  bool posted = false;
};

SettingBatch::SettingBatch(const std::shared_ptr<SerialQueue>& queue)
    : queue_(queue), state_(std::make_shared<State>()) {}

SettingBatch::~SettingBatch() = default;

void SettingBatch::change(int setting, SerialQueue::Task apply) {
  const auto queue = queue_.lock();
  if (!queue || !apply) return;
  SerialQueue::Task replaced;  // released outside the lock: its captures' destructors may change settings
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto& waiting = state_->waiting;
    const auto earlier = std::find_if(waiting.begin(), waiting.end(),
                                      [setting](const State::Change& c) { return c.setting == setting; });
    if (earlier != waiting.end()) {
      replaced = std::move(earlier->apply);
      waiting.erase(earlier);
    }
    waiting.push_back({setting, std::move(apply)});
    if (state_->posted) return;
    state_->posted = true;
  }
  queue->async([state = state_, name = queue->name()] {
    std::vector<State::Change> changes;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      changes.swap(state->waiting);
      state->posted = false;
    }
    // One change that throws does not cost the others.
    for (const State::Change& c : changes) runCaught(name, c.apply);
  });
}

}  // namespace vumo::capture
