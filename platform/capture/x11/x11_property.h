#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <vector>

#include "capture/x11/pending_reply_x11.h"

namespace vumo::capture::x11 {

struct Property {
  xcb_atom_t type = XCB_ATOM_NONE;
  uint8_t format = 0;
  std::string bytes;
};

// Asks for up to maxBytes of a property of any type.
PendingProperty requestProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, uint32_t maxBytes);
// nullopt when the property is missing; windowGone tells a window that no longer exists.
std::optional<Property> takeProperty(PendingProperty& pending, bool* windowGone = nullptr);

// The 32-bit items of a CARDINAL, ATOM or WINDOW property; empty for any other format.
std::vector<uint32_t> values32(const std::optional<Property>& property);
std::optional<uint32_t> firstValue32(const std::optional<Property>& property);
// Text as UTF-8: UTF8_STRING as it is, anything else read as Latin-1.
std::string textOf(const std::optional<Property>& property, xcb_atom_t utf8String);

}  // namespace vumo::capture::x11
