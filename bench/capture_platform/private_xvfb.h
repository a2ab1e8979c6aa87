#pragma once

#include <memory>

#include "vumo_test/x_session.h"

namespace vumo::bench {

// One private 1920 x 1080 Xvfb (no window manager) for every benchmark of the run; null when it cannot start.
std::shared_ptr<test::XSession> privateXvfb();

}  // namespace vumo::bench
