#include <gtest/gtest.h>

#include "capture/backends/backend_choice.h"

namespace vumo::capture {
namespace {

TEST(BackendChoice, TheOverrideDecidesElseAWaylandSessionWithAPortal) {
  struct Case {
    const char* override;
    bool waylandSession;
    bool portalAnswers;
    Backend expected;
    const char* reason;
  };
  const Case cases[] = {
      {nullptr, false, true, Backend::X11, "not a Wayland session"},
      {nullptr, true, true, Backend::Wayland, "Wayland session with a ScreenCast portal"},
      {nullptr, true, false, Backend::X11, "Wayland session without a ScreenCast portal"},
      {"", true, true, Backend::Wayland, "Wayland session with a ScreenCast portal"},
      {"x11", true, true, Backend::X11, "VUMO_CAPTURE_BACKEND=x11"},
      {"wayland", false, false, Backend::Wayland, "VUMO_CAPTURE_BACKEND=wayland"},
      {"sim", true, true, Backend::Sim, "VUMO_CAPTURE_BACKEND=sim"},
      {"quartz", false, true, Backend::X11, "unknown VUMO_CAPTURE_BACKEND=\"quartz\" ignored; not a Wayland session"},
  };
  for (const Case& c : cases) {
    int asked = 0;
    const BackendChoice choice = chooseBackend(c.override, c.waylandSession, [&] {
      ++asked;
      return c.portalAnswers;
    });
    EXPECT_EQ(choice.backend, c.expected) << (c.override ? c.override : "(none)") << " " << c.waylandSession;
    EXPECT_EQ(choice.reason, c.reason);
    EXPECT_LE(asked, 1);
    if (!c.waylandSession) {
      EXPECT_EQ(asked, 0) << "the portal is asked only in a Wayland session";
    }
  }
}

}  // namespace
}  // namespace vumo::capture
