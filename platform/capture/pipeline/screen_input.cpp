#include "capture/pipeline/screen_input.h"

#include "capture/platform.h"

namespace vumo::capture {

std::shared_ptr<ScreenInput> ScreenInput::create(const std::shared_ptr<Platform>& platform, uint32_t displayId) {
  if (!platform || !findDisplay(platform->displays().displays(), displayId)) return nullptr;
  return std::shared_ptr<ScreenInput>(new ScreenInput(displayId));
}

ScreenInput::Settings ScreenInput::settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

void ScreenInput::setMinFrameDuration(MediaTime duration) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.minFrameDuration = duration;
}

void ScreenInput::setCapturesCursor(bool captures) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.capturesCursor = captures;
}

void ScreenInput::setCapturesMouseClicks(bool captures) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.capturesMouseClicks = captures;
}

void ScreenInput::setCropRect(const Rect& rect) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.cropRect = rect;
}

}  // namespace vumo::capture
