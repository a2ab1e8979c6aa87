#pragma once

#include <memory>

#include "capture/platform.h"

namespace vumo::capture::x11 {

// The platform on an X server (displayName nullptr: $DISPLAY); nullptr when it cannot be reached.
std::shared_ptr<Platform> createX11Platform(const char* displayName = nullptr);

}  // namespace vumo::capture::x11
