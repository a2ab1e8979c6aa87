#pragma once

#include <xcb/xcb.h>

#include <vector>

namespace vumo::capture::x11 {

struct ClientWindow;

// Fills in the process of the windows whose client set no _NET_WM_PID (older X clients), asking the X
// server which local process holds the connection that made the window (X-Resource client ids). Windows
// of clients on another machine, or of a server without the extension, keep 0. One round trip, and only
// when some window lacks its process.
void fillMissingPids(xcb_connection_t* c, std::vector<ClientWindow>& windows);

}  // namespace vumo::capture::x11
