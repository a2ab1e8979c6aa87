#include "capture/x11/window_change_watch_x11.h"

namespace vumo::capture::x11 {

WindowChangeWatch::WindowChangeWatch(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

void WindowChangeWatch::watch(const std::vector<xcb_window_t>& clients) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::set<xcb_window_t> listed(clients.begin(), clients.end());
  // Selecting adds to nothing the client itself asked for: each connection has its own mask on a window.
  // A window gone meanwhile only leaves an error event behind.
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  for (xcb_window_t client : listed) {
    if (!watched_.count(client)) xcb_change_window_attributes(connection_->get(), client, XCB_CW_EVENT_MASK, &events);
  }
  watched_ = std::move(listed);
}

uint64_t WindowChangeWatch::changes() { return connection_->notices(X11Connection::Notice::Windows); }

}  // namespace vumo::capture::x11
