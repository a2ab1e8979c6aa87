#include "private_xvfb.h"

#include <cstdio>
#include <stdexcept>

namespace vumo::bench {

std::shared_ptr<test::XSession> privateXvfb() {
  static std::shared_ptr<test::XSession> session = [] {
    try {
      test::XSessionOptions options;
      options.windowManager = false;
      return test::XSession::start(options);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "no Xvfb: %s\n", e.what());
      return std::shared_ptr<test::XSession>();
    }
  }();
  return session;
}

}  // namespace vumo::bench
