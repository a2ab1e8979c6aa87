#pragma once

#include <memory>

#include "capture/platform.h"

namespace vumo::capture {

// The platform of a process without a display: no screens, no windows, no pictures, no cursor and no
// accessibility, so every capture fails through its error path. Installed applications are still found
// through their desktop entries.
std::shared_ptr<Platform> createNoDisplayPlatform();

}  // namespace vumo::capture
