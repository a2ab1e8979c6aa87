#pragma once

#include <cstddef>
#include <memory>

#include "capture/display_service.h"
#include "capture/window_image_service.h"
#include "capture/window_list_service.h"

class VumoWindow;

namespace vumo::window {

// A screen as a pseudo-window: "desk <position + 1>", its frame as bounds.
std::shared_ptr<VumoWindow> screenWindow(const capture::Display& display, size_t position);

// Whether a window of the window list may be offered for capture: opaque, in the normal layer, shareable,
// at least 50 x 50 points, owned by an application with a name, and readable (or minimised); a window
// listed by title and state alone is offered without the size and picture tests. The picture is asked for
// last because it is the expensive test.
bool isCapturable(const capture::WindowInfo& info, capture::WindowImageService& images);

// The window as listed; its name is empty when it has none. A window listed by title and state alone
// brings its own minimised and active flags.
std::shared_ptr<VumoWindow> listedWindow(const capture::WindowInfo& info);

}  // namespace vumo::window
