#include "capture/x11/x11_screen_x11.h"

#include <xcb/randr.h>

#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {

std::vector<Monitor> readMonitors(X11Connection& connection) {
  xcb_connection_t* c = connection.get();
  std::vector<Monitor> monitors;
  if (connection.hasMonitors()) {
    auto reply = takeReply<xcb_randr_get_monitors_reply_t>(c, xcb_randr_get_monitors(c, connection.root(), 1),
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
  if (monitors.empty()) {
    // Without monitor information the whole root is one display.
    monitors.push_back(Monitor{connection.root(), rootArea(connection), true, 1.0});
  }
  return monitors;
}

Rect rootArea(X11Connection& connection) {
  xcb_connection_t* c = connection.get();
  auto g = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, connection.root()), xcb_get_geometry_reply);
  return g ? Rect(0, 0, g->width, g->height) : Rect();
}

}  // namespace vumo::capture::x11
