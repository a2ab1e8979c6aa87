#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

// Redirects off screen only the frames whose pictures are asked for, each once: the server copies every
// redraw of a redirected window, which windows nobody reads need not cost. Automatic redirection keeps the
// screen as it was and ends with the window or our connection, so it needs no undo.
class WindowRedirection {
 public:
  explicit WindowRedirection(std::shared_ptr<X11Connection> connection);

  // Redirects the frames not redirected yet, without waiting: a name asked for after it finds the pixmap.
  // A frame a compositing manager redirects already, or that is gone, only leaves an error event behind.
  // False without the composite extension.
  bool redirect(const std::vector<xcb_window_t>& frames);
  // A frame whose pixmap could not be named: redirected again when next asked (its id may name a new window).
  void forget(xcb_window_t frame);

 private:
  std::shared_ptr<X11Connection> connection_;
  std::mutex mutex_;
  std::set<xcb_window_t> redirected_;
};

}  // namespace vumo::capture::x11
