#include "capture/x11/window_redirection_x11.h"

#include <xcb/composite.h>

namespace vumo::capture::x11 {

WindowRedirection::WindowRedirection(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

bool WindowRedirection::redirect(const std::vector<xcb_window_t>& frames) {
  if (!connection_->hasComposite()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  for (xcb_window_t frame : frames) {
    if (redirected_.insert(frame).second) {
      xcb_composite_redirect_window(connection_->get(), frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    }
  }
  return true;
}

void WindowRedirection::forget(xcb_window_t frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  redirected_.erase(frame);
}

}  // namespace vumo::capture::x11
