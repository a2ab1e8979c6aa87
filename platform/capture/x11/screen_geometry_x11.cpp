#include "capture/x11/screen_geometry_x11.h"

#include <xcb/randr.h>

#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {

std::shared_ptr<const ScreenGeometry::Snapshot> ScreenGeometry::current() {
  // Counted before reading: a change that comes in during the read makes the next call read again.
  const uint64_t changes = connection_->rootChanges();
  const bool broken = xcb_connection_has_error(connection_->get()) != 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (snapshot_ && snapshotChanges_ == changes && !broken) return snapshot_;
  }
  auto fresh = read();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!snapshot_ || changes >= snapshotChanges_) {
    snapshot_ = fresh;
    snapshotChanges_ = changes;
  }
  return fresh;
}

std::shared_ptr<const ScreenGeometry::Snapshot> ScreenGeometry::read() {
  xcb_connection_t* c = connection_->get();
  const xcb_window_t root = connection_->root();
  // Both asked at once: one round trip.
  const auto geometryCookie = xcb_get_geometry(c, root);
  std::vector<Monitor> monitors;
  if (connection_->hasMonitors()) {
    auto reply = takeReply<xcb_randr_get_monitors_reply_t>(c, xcb_randr_get_monitors(c, root, 1),
                                                           xcb_randr_get_monitors_reply);
    if (reply) {
      // A monitor's name atom is its id: stable while it exists, unique on the screen.
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
           xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        if (m->width == 0 || m->height == 0) continue;
        monitors.push_back(Monitor{m->name, Rect(m->x, m->y, m->width, m->height), m->primary != 0, 1.0});
      }
    }
  }
  auto g = takeReply<xcb_get_geometry_reply_t>(c, geometryCookie, xcb_get_geometry_reply);
  const Rect rootArea = g ? Rect(0, 0, g->width, g->height) : Rect();
  if (monitors.empty()) monitors.push_back(Monitor{root, rootArea, true, 1.0});
  DisplayLayout layout(monitors);
  return std::make_shared<const Snapshot>(Snapshot{std::move(monitors), rootArea, std::move(layout)});
}

}  // namespace vumo::capture::x11
