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
  // One round trip for both, or none: with pointer notices the last answer holds while no device moved
  // or pressed, for fewer than kReadingsPerQuery readings (a warp moves no device, so it shows within
  // that many).
  PointerReading pointer() override;
  static constexpr int kReadingsPerQuery = 8;
  std::shared_ptr<void> watchPointer() override;

 private:
  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<ScreenGeometry> screen_;
  // The server numbers every cursor change, so an unchanged cursor is not converted again.
  std::mutex cacheMutex_;
  uint32_t cachedSerial_ = 0;
  uint64_t cachedNotices_ = 0;  // the connection's count of cursor notices when cached_ was read
  std::optional<CursorImage> cached_;

  struct RootPointer {
    int16_t x, y;  // root coordinates
    uint16_t buttons;
  };
  std::optional<RootPointer> queryPointer();
  std::mutex pointerMutex_;
  std::optional<RootPointer> lastPointer_;
  uint64_t lastPointerNotices_ = 0;  // the connection's count of pointer notices before lastPointer_ was asked
  uint64_t lastPointerWatch_ = 0;    // the connection's watch then
  int readingsSinceQuery_ = 0;
};

}  // namespace vumo::capture::x11
