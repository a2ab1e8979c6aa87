#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

// Tells whether anything a reading of the windows holds may have changed since a moment: the root's
// children and properties are watched from the connection's start, the clients from when they are first
// listed. A reading taken after changes() said N holds while changes() still says N.
class WindowChangeWatch {
 public:
  explicit WindowChangeWatch(std::shared_ptr<X11Connection> connection);

  // Watches the clients not watched yet (their properties, map state, place and parent) and forgets the
  // others. Sent before the clients are read, so that a change after the read is noticed.
  void watch(const std::vector<xcb_window_t>& clients);
  // How many window changes have come so far.
  uint64_t changes();

 private:
  std::shared_ptr<X11Connection> connection_;
  std::mutex mutex_;
  std::set<xcb_window_t> watched_;
};

}  // namespace vumo::capture::x11
