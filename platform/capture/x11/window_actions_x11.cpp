#include "capture/x11/window_actions_x11.h"


#include <algorithm>

#include "capture/x11/x11_property.h"
#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {
namespace {
constexpr uint32_t kSourcePager = 2;
constexpr uint32_t kIconicState = 3;  // ICCCM
constexpr uint32_t kProtocolBytes = 1024;

xcb_client_message_event_t message(xcb_window_t window, xcb_atom_t type) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  return event;
}
}  // namespace

bool WindowActionsX11::sendToRoot(xcb_window_t client, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2) {
  catalog_->forgetBatchReading();
  X11Connection& connection = catalog_->connection();
  xcb_client_message_event_t event = message(client, type);
  event.data.data32[0] = d0;
  event.data.data32[1] = d1;
  event.data.data32[2] = d2;
  xcb_connection_t* c = connection.get();
  return checkRequest(c, xcb_send_event_checked(
                             c, 0, connection.root(),
                             XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                             reinterpret_cast<const char*>(&event))) == 0;
}

bool WindowActionsX11::activate(xcb_window_t client) {
  return sendToRoot(client, catalog_->atoms().netActiveWindow, kSourcePager, XCB_CURRENT_TIME);
}

bool WindowActionsX11::iconify(xcb_window_t client) {
  return sendToRoot(client, catalog_->atoms().wmChangeState, kIconicState);
}

bool WindowActionsX11::restore(xcb_window_t client) {
  catalog_->forgetBatchReading();
  xcb_connection_t* c = catalog_->connection().get();
  return checkRequest(c, xcb_map_window_checked(c, client)) == 0;
}

bool WindowActionsX11::setHiddenMark(xcb_window_t client, bool hidden) {
  catalog_->forgetBatchReading();
  xcb_connection_t* c = catalog_->connection().get();
  const xcb_atom_t mark = catalog_->atoms().applicationHidden;
  const uint32_t one = 1;
  const xcb_void_cookie_t cookie =
      hidden ? xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, client, mark, XCB_ATOM_CARDINAL, 32, 1, &one)
             : xcb_delete_property_checked(c, client, mark);
  return checkRequest(c, cookie) == 0;
}

bool WindowActionsX11::close(xcb_window_t client) {
  catalog_->forgetBatchReading();
  X11Connection& connection = catalog_->connection();
  const X11Atoms& atoms = catalog_->atoms();
  xcb_connection_t* c = connection.get();
  auto pending = requestProperty(c, client, atoms.wmProtocols, kProtocolBytes);
  const auto protocols = values32(takeProperty(pending));
  if (std::find(protocols.begin(), protocols.end(), atoms.wmDeleteWindow) == protocols.end()) return false;
  xcb_client_message_event_t event = message(client, atoms.wmProtocols);
  event.data.data32[0] = atoms.wmDeleteWindow;
  event.data.data32[1] = XCB_CURRENT_TIME;
  return checkRequest(c, xcb_send_event_checked(c, 0, client, XCB_EVENT_MASK_NO_EVENT,
                                                reinterpret_cast<const char*>(&event))) == 0;
}

bool WindowActionsX11::kill(xcb_window_t client) {
  catalog_->forgetBatchReading();
  xcb_connection_t* c = catalog_->connection().get();
  return checkRequest(c, xcb_kill_client_checked(c, client)) == 0;
}

}  // namespace vumo::capture::x11
