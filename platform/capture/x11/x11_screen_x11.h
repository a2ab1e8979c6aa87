#pragma once

#include <memory>
#include <vector>

#include "capture/display_layout.h"
#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

// The monitors of the screen, read afresh on every call: monitor changes reach clients only as a
// ConfigureNotify of the root, and asking costs one round trip.
std::vector<Monitor> readMonitors(X11Connection& connection);

// The root window's area now (the screen may have been resized since the connection was made).
Rect rootArea(X11Connection& connection);

inline DisplayLayout readLayout(X11Connection& connection) { return DisplayLayout(readMonitors(connection)); }

}  // namespace vumo::capture::x11
