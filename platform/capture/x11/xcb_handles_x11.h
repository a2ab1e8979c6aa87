#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace vumo::capture::x11 {

// Replies and errors are malloc'ed by XCB: one owner each, freed on every path.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;
using XcbError = XcbReply<xcb_generic_error_t>;

// Waits for a reply; nullptr when the request failed (the error is freed, errorCode tells which).
template <typename Reply, typename Cookie, typename Fetch>
XcbReply<Reply> takeReply(xcb_connection_t* c, Cookie cookie, Fetch fetch, uint8_t* errorCode = nullptr) {
  xcb_generic_error_t* error = nullptr;
  XcbReply<Reply> reply(fetch(c, cookie, &error));
  XcbError owned(error);
  if (errorCode) *errorCode = owned ? owned->error_code : 0;
  if (owned) reply.reset();
  return reply;
}

// Waits for the outcome of a checked request without a reply; 0 on success, else the X error code.
inline uint8_t checkRequest(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  XcbError error(xcb_request_check(c, cookie));
  return error ? error->error_code : 0;
}

}  // namespace vumo::capture::x11
