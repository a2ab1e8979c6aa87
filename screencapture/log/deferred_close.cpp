#include "screencapture/log/deferred_close.h"

#include <system_error>
#include <unistd.h>

#include "vumo_crash/alternate_stack.h"

namespace vumo::log {

deferred_close::~deferred_close() {
  if (pending_.valid()) {
    pending_.wait();
  }
}

void deferred_close::hand_over(int fd) {
  if (fd < 0) {
    return;
  }
  if (pending_.valid()) {
    pending_.wait();
  }
  try {
    pending_ = std::async(std::launch::async, [fd] {
      crash::ensureAlternateSignalStack();
      ::close(fd);
    });
  } catch (const std::system_error &) {
    // No thread to be had: the writer pays for it itself.
    ::close(fd);
  }
}

}  // namespace vumo::log
