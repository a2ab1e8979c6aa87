#pragma once

#include <functional>
#include <string>

namespace vumo::capture {

enum class Backend { X11, Wayland, Sim };

struct BackendChoice {
  Backend backend = Backend::X11;
  std::string reason;  // for the log
};

// $VUMO_CAPTURE_BACKEND (x11, wayland, sim) decides when set; else Wayland when the session is Wayland
// and the ScreenCast portal answers, else X11. `portalAnswers` is asked only when it matters.
BackendChoice chooseBackend(const char* override, bool waylandSession, const std::function<bool()>& portalAnswers);

}  // namespace vumo::capture
