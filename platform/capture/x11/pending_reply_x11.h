#pragma once

#include <xcb/xcb.h>

#include <utility>

#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {

// A request whose reply is still to come. XCB keeps every reply until it is taken, so one that is never
// asked for is discarded when this goes away: no reply can leak, also on early returns.
template <typename Reply, typename Cookie, Reply* (*Fetch)(xcb_connection_t*, Cookie, xcb_generic_error_t**)>
class PendingReply {
 public:
  PendingReply(xcb_connection_t* c, Cookie cookie) : c_(c), cookie_(cookie) {}
  PendingReply(PendingReply&& o) noexcept : c_(o.c_), cookie_(o.cookie_), open_(std::exchange(o.open_, false)) {}
  PendingReply& operator=(PendingReply&&) = delete;
  PendingReply(const PendingReply&) = delete;
  ~PendingReply() {
    if (open_) xcb_discard_reply(c_, cookie_.sequence);
  }

  // nullptr when the request failed; errorCode then says why (BadWindow for a window that is gone).
  XcbReply<Reply> take(uint8_t* errorCode = nullptr) {
    open_ = false;
    return takeReply<Reply>(c_, cookie_, Fetch, errorCode);
  }

 private:
  xcb_connection_t* c_;
  Cookie cookie_;
  bool open_ = true;
};

using PendingProperty = PendingReply<xcb_get_property_reply_t, xcb_get_property_cookie_t, xcb_get_property_reply>;
using PendingTree = PendingReply<xcb_query_tree_reply_t, xcb_query_tree_cookie_t, xcb_query_tree_reply>;
using PendingGeometry = PendingReply<xcb_get_geometry_reply_t, xcb_get_geometry_cookie_t, xcb_get_geometry_reply>;
using PendingTranslate = PendingReply<xcb_translate_coordinates_reply_t, xcb_translate_coordinates_cookie_t,
                                      xcb_translate_coordinates_reply>;
using PendingAttributes =
    PendingReply<xcb_get_window_attributes_reply_t, xcb_get_window_attributes_cookie_t, xcb_get_window_attributes_reply>;

}  // namespace vumo::capture::x11
