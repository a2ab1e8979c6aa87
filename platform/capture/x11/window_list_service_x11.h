#pragma once

#include <memory>

#include "capture/window_list_service.h"
#include "capture/x11/window_catalog_x11.h"

namespace vumo::capture::x11 {

// The window list is the window manager's client list: numbers are client window ids, bounds the
// frames' rectangles.
class WindowListServiceX11 : public WindowListService {
 public:
  explicit WindowListServiceX11(std::shared_ptr<WindowCatalog> catalog) : catalog_(std::move(catalog)) {}

  std::vector<WindowInfo> windowList(uint32_t options, uint32_t windowId) override;

 private:
  std::shared_ptr<WindowCatalog> catalog_;
};

// The owner name of a client: its WM_CLASS class, else the process's command name.
std::string ownerNameOf(const ClientWindow& window);

}  // namespace vumo::capture::x11
