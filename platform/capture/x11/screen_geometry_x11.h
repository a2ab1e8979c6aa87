#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/display_layout.h"
#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

// The monitors and the root's size, read again only after the root reported a ConfigureNotify: monitor
// changes reach clients only that way, and asking the server on every frame would cost round trips.
class ScreenGeometry {
 public:
  struct Snapshot {
    std::vector<Monitor> monitors;  // without monitor information, the whole root as one monitor
    Rect rootArea;
    DisplayLayout layout;
  };

  explicit ScreenGeometry(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

  X11Connection& connection() const { return *connection_; }
  std::shared_ptr<X11Connection> sharedConnection() const { return connection_; }
  // The geometry as the server last reported it; after a broken connection, read afresh on every call.
  std::shared_ptr<const Snapshot> current();

 private:
  std::shared_ptr<const Snapshot> read();

  const std::shared_ptr<X11Connection> connection_;
  std::mutex mutex_;
  std::shared_ptr<const Snapshot> snapshot_;
  uint64_t snapshotChanges_ = 0;  // the root change count the snapshot was read at
};

}  // namespace vumo::capture::x11
