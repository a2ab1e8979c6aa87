#pragma once

#include <xcb/xcb.h>

#include <memory>

#include "capture/x11/window_catalog_x11.h"

namespace vumo::capture::x11 {

// Requests to the window manager and to clients about one client window. True when the server took the
// request; the window manager carries it out on its own time.
class WindowActionsX11 {
 public:
  explicit WindowActionsX11(std::shared_ptr<WindowCatalog> catalog) : catalog_(std::move(catalog)) {}

  // _NET_ACTIVE_WINDOW as a pager sends it (a direct request of the user): raises, focuses, de-iconifies.
  bool activate(xcb_window_t client);
  // WM_CHANGE_STATE to IconicState.
  bool iconify(xcb_window_t client);
  // Mapping an iconic client asks for its normal state again.
  bool restore(xcb_window_t client);
  bool setHiddenMark(xcb_window_t client, bool hidden);
  // WM_DELETE_WINDOW; false when the client does not take part in that protocol.
  bool close(xcb_window_t client);
  // The server closes the client's connection (what a forced quit is on X11).
  bool kill(xcb_window_t client);

 private:
  bool sendToRoot(xcb_window_t client, xcb_atom_t type, uint32_t d0, uint32_t d1 = 0, uint32_t d2 = 0);

  std::shared_ptr<WindowCatalog> catalog_;
};

}  // namespace vumo::capture::x11
