#include "capture/wayland/wayland_platform.h"

#include <cstdlib>
#include <cstring>

#include "capture/no_display/no_display_platform.h"
#include "capture/wayland/cursor_service_wayland.h"
#include "capture/wayland/display_service_wayland.h"
#include "capture/wayland/screencast_portal_wayland.h"
#include "capture/wayland/window_services_wayland.h"

namespace vumo::capture::wayland {
namespace {

class WaylandPlatform : public Platform {
 public:
  explicit WaylandPlatform(std::shared_ptr<ScreenCastSession> session)
      : session_(session),
        displays_(session),
        windows_(session, ForeignToplevelsWayland::connect()),
        cursor_(session),
        desktopEntries_(createNoDisplayPlatform()) {}

  DisplayService& displays() override { return displays_; }
  WindowListService& windowList() override { return windows_; }
  WindowImageService& windowImages() override { return windows_; }
  CursorService& cursor() override { return cursor_; }
  // No client may inspect or raise another's windows on Wayland.
  AccessibilityService& accessibility() override { return desktopEntries_->accessibility(); }
  WorkspaceService& workspace() override { return desktopEntries_->workspace(); }

 private:
  std::shared_ptr<ScreenCastSession> session_;
  DisplayServiceWayland displays_;
  WindowServicesWayland windows_;
  CursorServiceWayland cursor_;
  std::shared_ptr<Platform> desktopEntries_;
};

}  // namespace

bool waylandSessionDetected() {
  if (const char* type = std::getenv("XDG_SESSION_TYPE"); type && type[0]) return std::strcmp(type, "wayland") == 0;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display && display[0];
}

bool screenCastPortalAnswers(int timeoutMs) { return ScreenCastPortal::answers(timeoutMs); }

std::shared_ptr<Platform> createWaylandPlatform(int firstListingWaitMs) {
  auto session = ScreenCastSession::start(RestoreTokenStore::fromEnvironment());
  session->setFirstWait(firstListingWaitMs);
  return std::make_shared<WaylandPlatform>(std::move(session));
}

}  // namespace vumo::capture::wayland
