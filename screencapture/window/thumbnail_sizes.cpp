#include "screencapture/window/thumbnail_sizes.h"

#include <algorithm>

#include "screencapture/log/LogPrint.h"

namespace vumo::window {
namespace {

capture::Size proportional(bool widthBound, const capture::Size& bound, const capture::Size& source) {
  if (!(source.width > 0) || !(source.height > 0)) return {};
  if (widthBound) return {bound.width, bound.width * source.height / source.width};
  return {bound.height * source.width / source.height, bound.height};
}

}  // namespace

capture::Size pictureTargetSize(const capture::Size& bound, const capture::Size& picture) {
  return proportional(picture.width > picture.height, bound, picture);
}

capture::Size iconTargetSize(const capture::Size& bound, const capture::Size& icon) {
  return proportional(bound.width > bound.height, bound, icon);
}

capture::Size cappedThumbnailBound(int width, int height, const char* what) {
  const int w = std::min(width, kMaxThumbnailSide);
  const int h = std::min(height, kMaxThumbnailSide);
  if (w != width || h != height) {
    LogPrint(kLogNotice, log_module::kWindowManager, __LINE__, "%s (%d,%d) capped to (%d,%d)", what, width, height, w,
             h);
  }
  return {static_cast<double>(w), static_cast<double>(h)};
}

}  // namespace vumo::window
