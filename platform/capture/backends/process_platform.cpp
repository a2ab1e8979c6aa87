// The platform of the real process: the installed one, else the backend chosen for this session. Kept
// out of the core so that the core builds and tests without the backends' libraries.
#include "capture/platform.h"

#include <cstdlib>
#include <mutex>

#include "capture/backends/backend_choice.h"
#include "capture/no_display/no_display_platform.h"
#include "capture/platform_log.h"
#include "capture/wayland/wayland_platform.h"
#include "capture/x11/x11_platform.h"

namespace vumo::capture {
namespace {

struct CurrentPlatform {
  std::mutex mutex;
  std::shared_ptr<Platform> platform;
};

CurrentPlatform& state() {
  // Never destroyed: capture threads may still ask while static objects are torn down.
  static auto* s = new CurrentPlatform;
  return *s;
}

std::shared_ptr<Platform> createDefaultPlatform() {
  constexpr int kPortalAnswerMs = 2000;
  const BackendChoice choice = chooseBackend(std::getenv("VUMO_CAPTURE_BACKEND"), wayland::waylandSessionDetected(),
                                             [] { return wayland::screenCastPortalAnswers(kPortalAnswerMs); });
  static const char* const kNames[] = {"x11", "wayland", "sim"};
  platformLog(kPlatformLogNotice, "Platform", __LINE__, "capture backend %s: %s", kNames[static_cast<int>(choice.backend)],
              choice.reason.c_str());
  if (choice.backend == Backend::Wayland) return wayland::createWaylandPlatform();
  if (choice.backend == Backend::Sim) {
    // The simulated world is linked into tests only, which install it before anyone asks.
    platformLog(kPlatformLogWarning, "Platform", __LINE__, "no simulated backend in this library: no screens");
    return createNoDisplayPlatform();
  }
  if (auto x11 = x11::createX11Platform()) return x11;
  platformLog(kPlatformLogWarning, "Platform", __LINE__, "no X display: no screens, windows or pictures");
  return createNoDisplayPlatform();
}

}  // namespace

std::shared_ptr<Platform> Platform::current() {
  CurrentPlatform& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.platform) s.platform = createDefaultPlatform();
  return s.platform;
}

void Platform::install(std::shared_ptr<Platform> platform) {
  CurrentPlatform& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.platform = std::move(platform);
}

}  // namespace vumo::capture
