#pragma once

#include <xcb/xcb.h>

namespace vumo::capture::x11 {

class X11Connection;

// The atoms the backend speaks, interned together once.
struct X11Atoms {
  explicit X11Atoms(X11Connection& connection);

  xcb_atom_t utf8String, wmChangeState, wmProtocols, wmDeleteWindow;
  xcb_atom_t netSupportingWmCheck, netClientListStacking, netActiveWindow, netCurrentDesktop;
  xcb_atom_t netWmName, netWmPid, netWmIcon, netWmDesktop, netWmWindowOpacity;
  xcb_atom_t netWmState, netWmStateHidden, netWmStateFullscreen, netWmStateAbove, netFrameExtents;
  xcb_atom_t netWmWindowType, typeNormal, typeDialog, typeDock, typeDesktop, typeNotification;
  xcb_atom_t rootPixmap;
  // Marks the windows that hiding their application iconified, so that minimising one window does not
  // count as hiding its application.
  xcb_atom_t applicationHidden;
};

}  // namespace vumo::capture::x11
