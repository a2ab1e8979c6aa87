#include "capture/x11/x11_property.h"

#include <cstring>

namespace vumo::capture::x11 {

PendingProperty requestProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, uint32_t maxBytes) {
  return PendingProperty(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, (maxBytes + 3) / 4));
}

std::optional<Property> takeProperty(PendingProperty& pending, bool* windowGone) {
  uint8_t error = 0;
  auto reply = pending.take(&error);
  if (windowGone) *windowGone = error == XCB_WINDOW;
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const int length = xcb_get_property_value_length(reply.get());
  if (length < 0) return std::nullopt;
  Property p;
  p.type = reply->type;
  p.format = reply->format;
  p.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())), static_cast<size_t>(length));
  return p;
}

std::vector<uint32_t> values32(const std::optional<Property>& property) {
  if (!property || property->format != 32) return {};
  std::vector<uint32_t> values(property->bytes.size() / 4);
  if (!values.empty()) std::memcpy(values.data(), property->bytes.data(), values.size() * 4);
  return values;
}

std::optional<uint32_t> firstValue32(const std::optional<Property>& property) {
  const auto values = values32(property);
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::string textOf(const std::optional<Property>& property, xcb_atom_t utf8String) {
  if (!property || property->format != 8) return {};
  std::string text = property->bytes;
  if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  if (property->type == utf8String) return text;
  std::string utf8;
  for (unsigned char ch : text) {
    if (ch < 0x80) {
      utf8 += static_cast<char>(ch);
    } else {
      utf8 += static_cast<char>(0xc0 | (ch >> 6));
      utf8 += static_cast<char>(0x80 | (ch & 0x3f));
    }
  }
  return utf8;
}

}  // namespace vumo::capture::x11
