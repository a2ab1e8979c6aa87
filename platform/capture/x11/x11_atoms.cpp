#include "capture/x11/x11_atoms.h"

#include <string>
#include <utility>
#include <vector>

#include "capture/x11/pending_reply_x11.h"
#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

X11Atoms::X11Atoms(X11Connection& connection) {
  const std::vector<std::pair<xcb_atom_t*, const char*>> names = {
      {&utf8String, "UTF8_STRING"},
      {&wmChangeState, "WM_CHANGE_STATE"},
      {&wmProtocols, "WM_PROTOCOLS"},
      {&wmDeleteWindow, "WM_DELETE_WINDOW"},
      {&netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
      {&netClientListStacking, "_NET_CLIENT_LIST_STACKING"},
      {&netActiveWindow, "_NET_ACTIVE_WINDOW"},
      {&netCurrentDesktop, "_NET_CURRENT_DESKTOP"},
      {&netWmName, "_NET_WM_NAME"},
      {&netWmPid, "_NET_WM_PID"},
      {&netWmIcon, "_NET_WM_ICON"},
      {&netWmDesktop, "_NET_WM_DESKTOP"},
      {&netWmWindowOpacity, "_NET_WM_WINDOW_OPACITY"},
      {&netWmState, "_NET_WM_STATE"},
      {&netWmStateHidden, "_NET_WM_STATE_HIDDEN"},
      {&netWmStateFullscreen, "_NET_WM_STATE_FULLSCREEN"},
      {&netWmStateAbove, "_NET_WM_STATE_ABOVE"},
      {&netFrameExtents, "_NET_FRAME_EXTENTS"},
      {&netWmWindowType, "_NET_WM_WINDOW_TYPE"},
      {&typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {&typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
      {&typeDock, "_NET_WM_WINDOW_TYPE_DOCK"},
      {&typeDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP"},
      {&typeNotification, "_NET_WM_WINDOW_TYPE_NOTIFICATION"},
      {&rootPixmap, "_XROOTPMAP_ID"},
      {&applicationHidden, "_VUMO_APPLICATION_HIDDEN"},
  };
  // All requests first, then all replies: one round trip instead of one per atom.
  using PendingAtom = PendingReply<xcb_intern_atom_reply_t, xcb_intern_atom_cookie_t, xcb_intern_atom_reply>;
  xcb_connection_t* c = connection.get();
  std::vector<PendingAtom> pending;
  for (const auto& [field, name] : names) {
    pending.emplace_back(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    auto reply = pending[i].take();
    *names[i].first = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
}

}  // namespace vumo::capture::x11
