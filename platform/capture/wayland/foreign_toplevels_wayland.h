#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/window_list_service.h"

namespace vumo::capture::wayland {

// The windows a wlroots compositor announces to any client (zwlr_foreign_toplevel_manager_v1): title, app
// id, and whether each is minimised or active. Nothing of their place, picture or process is told, so they
// are listed by title and state alone. Ids start at 0x40000000, above any PipeWire node id, so a window
// never takes a display's id.
class ForeignToplevelsWayland {
 public:
  // Connected to $WAYLAND_DISPLAY with the toplevels known so far; nullptr (with a log line) when there is
  // no display or its compositor does not offer the protocol.
  static std::unique_ptr<ForeignToplevelsWayland> connect();
  ~ForeignToplevelsWayland();
  ForeignToplevelsWayland(const ForeignToplevelsWayland&) = delete;
  ForeignToplevelsWayland& operator=(const ForeignToplevelsWayland&) = delete;

  // The toplevels in the order the compositor announced them, after reading what it told since the last
  // call (waiting a bounded time for its answer). Takes the list options of the window list.
  std::vector<WindowInfo> windows(uint32_t options, uint32_t windowId);

  struct Connection;

 private:
  explicit ForeignToplevelsWayland(std::unique_ptr<Connection> connection);

  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace vumo::capture::wayland
