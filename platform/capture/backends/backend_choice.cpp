#include "capture/backends/backend_choice.h"

#include <cstring>

namespace vumo::capture {

BackendChoice chooseBackend(const char* override, bool waylandSession, const std::function<bool()>& portalAnswers) {
  if (override && override[0]) {
    if (std::strcmp(override, "x11") == 0) return {Backend::X11, "VUMO_CAPTURE_BACKEND=x11"};
    if (std::strcmp(override, "wayland") == 0) return {Backend::Wayland, "VUMO_CAPTURE_BACKEND=wayland"};
    if (std::strcmp(override, "sim") == 0) return {Backend::Sim, "VUMO_CAPTURE_BACKEND=sim"};
    BackendChoice choice = chooseBackend(nullptr, waylandSession, portalAnswers);
    choice.reason = "unknown VUMO_CAPTURE_BACKEND=\"" + std::string(override) + "\" ignored; " + choice.reason;
    return choice;
  }
  if (!waylandSession) return {Backend::X11, "not a Wayland session"};
  if (portalAnswers()) return {Backend::Wayland, "Wayland session with a ScreenCast portal"};
  return {Backend::X11, "Wayland session without a ScreenCast portal"};
}

}  // namespace vumo::capture
