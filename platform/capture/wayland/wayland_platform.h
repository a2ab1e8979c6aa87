#pragma once

#include <memory>
#include <string>

#include "capture/platform.h"

namespace vumo::capture::wayland {

// True when this process runs in a Wayland session ($XDG_SESSION_TYPE, else $WAYLAND_DISPLAY).
bool waylandSessionDetected();
// True when a ScreenCast portal answers on the session bus within the time.
bool screenCastPortalAnswers(int timeoutMs);

// The platform on a Wayland desktop: screens through the ScreenCast portal and PipeWire, started at
// once. Windows are listed where the compositor tells them (wlroots), with no picture; applications are found
// through their desktop entries. `firstListingWaitMs` bounds how long the first display listing waits
// for the user's choice.
std::shared_ptr<Platform> createWaylandPlatform(int firstListingWaitMs = 5000);

}  // namespace vumo::capture::wayland
