#pragma once

#include <string>

#include "capture/geometry.h"

namespace vumo::capture::test_x {

// Runs a shell command with DISPLAY set; returns its standard output. Throws when it does not exit 0.
std::string run(const std::string& display, const std::string& command);

// The window's outer rectangle (border included) in root coordinates, as xwininfo reports it.
Rect xwininfoRect(const std::string& display, uint32_t window);

}  // namespace vumo::capture::test_x
