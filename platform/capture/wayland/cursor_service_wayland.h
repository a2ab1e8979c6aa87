#pragma once

#include <memory>

#include "capture/cursor_service.h"
#include "capture/wayland/screencast_session_wayland.h"

namespace vumo::capture::wayland {

// With the cursor embedded the compositor has drawn it into every frame already, so there is no cursor
// to draw again. With cursor metadata, the stream's bitmap and position are the cursor. Buttons are not
// told on this desktop.
class CursorServiceWayland : public CursorService {
 public:
  explicit CursorServiceWayland(std::shared_ptr<ScreenCastSession> session) : session_(std::move(session)) {}

  std::optional<CursorImage> currentCursor() override;
  Point mouseLocation() override;
  uint32_t pressedMouseButtons() override { return 0; }

 private:
  std::shared_ptr<ScreenCastSession> session_;
};

}  // namespace vumo::capture::wayland
