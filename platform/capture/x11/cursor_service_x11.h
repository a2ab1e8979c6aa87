#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "capture/cursor_service.h"
#include "capture/x11/screen_geometry_x11.h"
#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

class CursorServiceX11 : public CursorService {
 public:
  CursorServiceX11(std::shared_ptr<X11Connection> connection, std::shared_ptr<ScreenGeometry> screen)
      : connection_(std::move(connection)), screen_(std::move(screen)) {}

  std::optional<CursorImage> currentCursor() override;
  Point mouseLocation() override;
  uint32_t pressedMouseButtons() override;
  // One round trip for both.
  PointerReading pointer() override;

 private:
  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<ScreenGeometry> screen_;
  // The server numbers every cursor change, so an unchanged cursor is not converted again.
  std::mutex cacheMutex_;
  uint32_t cachedSerial_ = 0;
  uint64_t cachedNotices_ = 0;  // the connection's count of cursor notices when cached_ was read
  std::optional<CursorImage> cached_;
};

}  // namespace vumo::capture::x11
