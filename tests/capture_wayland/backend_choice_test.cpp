#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "capture/backends/backend_choice.h"
#include "capture/wayland/restore_token_store_wayland.h"
#include "vumo_test/temp_dir.h"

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

TEST(RestoreTokenStore, KeepsTokensPrivatelyAndForgetsMalformedOnes) {
  const vumo::test::TempDir folder("vumo-token");
  const wayland::RestoreTokenStore store(folder.file("deeper/token"));
  EXPECT_FALSE(store.load());
  ASSERT_TRUE(store.save("0a1b-c2d3"));
  EXPECT_EQ(store.load(), "0a1b-c2d3");
  EXPECT_EQ(std::filesystem::status(store.path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  for (const std::string& bad : {std::string(), std::string("two words"), std::string("\x01"), std::string(600, 'a')}) {
    EXPECT_FALSE(store.save(bad)) << bad;
    std::ofstream(store.path()) << bad;
    EXPECT_FALSE(store.load()) << bad;
    EXPECT_FALSE(std::filesystem::exists(store.path())) << "a malformed token is removed";
  }
  store.forget();
}

}  // namespace
}  // namespace vumo::capture
