#include "capture/dispatch/main_queue.h"

namespace vumo::capture {

std::shared_ptr<SerialQueue> mainQueue() {
  // Never destroyed: tasks may still be posted from other threads while static objects are torn down.
  static const auto* queue = new std::shared_ptr<SerialQueue>(SerialQueue::create("vumo.main"));
  return *queue;
}

}  // namespace vumo::capture
