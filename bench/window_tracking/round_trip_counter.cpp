// libxcb calls xcb_wait_for_reply through its PLT, so defining it here counts every blocking reply wait
// of the process, also those inside the generated xcb_*_reply functions.
#include "round_trip_counter.h"

#include <dlfcn.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <atomic>

namespace {

std::atomic<uint64_t> counted{0};

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace vumo::bench {
uint64_t roundTrips() { return counted.load(); }
}  // namespace vumo::bench

extern "C" void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
  using Wait = void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
  static const Wait wait = real<Wait>("xcb_wait_for_reply");
  void* reply = nullptr;
  // A reply already read costs no trip to the server.
  if (xcb_poll_for_reply(c, request, &reply, e)) return reply;
  ++counted;
  return wait(c, request, e);
}

extern "C" xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  using Check = xcb_generic_error_t* (*)(xcb_connection_t*, xcb_void_cookie_t);
  static const Check check = real<Check>("xcb_request_check");
  ++counted;
  return check(c, cookie);
}
