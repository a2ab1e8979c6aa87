#include "capture/sim/sim_services.h"

namespace vumo::capture::sim {

std::optional<CursorImage> SimCursorService::currentCursor() {
  std::lock_guard<std::mutex> lock(world_->mutex);
  return world_->cursor;
}

Point SimCursorService::mouseLocation() {
  std::lock_guard<std::mutex> lock(world_->mutex);
  return world_->layout().toScreen(world_->mouse);
}

uint32_t SimCursorService::pressedMouseButtons() {
  std::lock_guard<std::mutex> lock(world_->mutex);
  return world_->pressedButtons;
}

}  // namespace vumo::capture::sim
