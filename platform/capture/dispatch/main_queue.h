#pragma once

#include <memory>

#include "capture/dispatch/serial_queue.h"

namespace vumo::capture {

// The library's main queue: one process-wide serial queue with its own thread, because a host on Linux
// has no main run loop the library could borrow. It lives until the process ends.
std::shared_ptr<SerialQueue> mainQueue();

}  // namespace vumo::capture
