#pragma once

#include <xcb/xfixes.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "capture/display_service.h"
#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

// What the server reports drawn on the root (the Damage extension), seen through one display's area.
class DisplayChangesX11 : public DisplayChanges {
 public:
  // `area` gives the display's readable part of the root now (nullopt when gone). nullptr when the server
  // lacks Damage or XFixes regions.
  static std::unique_ptr<DisplayChangesX11> create(std::shared_ptr<X11Connection> connection,
                                                   std::function<std::optional<Rect>()> area);
  ~DisplayChangesX11() override;

  std::optional<std::vector<Rect>> take() override;
  bool askAhead() override;

 private:
  DisplayChangesX11(std::shared_ptr<X11Connection> connection, std::function<std::optional<Rect>()> area,
                    uint32_t damage, xcb_xfixes_region_t region, Rect watched);

  std::shared_ptr<X11Connection> connection_;
  std::function<std::optional<Rect>()> area_;
  uint32_t damage_;
  xcb_xfixes_region_t region_;
  Rect watched_;  // the display's area when the watch began: changes are in its pixels
  uint64_t seenNotices_ = ~uint64_t(0);  // the connection's count of damage notices at the last look
  std::optional<xcb_xfixes_fetch_region_cookie_t> asked_;  // the changes asked for, not read yet
};

}  // namespace vumo::capture::x11
