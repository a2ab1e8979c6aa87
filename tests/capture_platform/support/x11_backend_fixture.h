#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "capture/platform.h"
#include "capture/x11/x11_platform.h"
#include "screencapture/window/VumoWindow.h"
#include "vumo_test/test_client.h"
#include "vumo_test/x_session.h"

namespace vumo::capture::test_x11 {

inline constexpr uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu;

inline vumo::test::TestClientOptions clientOptions(const std::string& title, uint32_t rgb, int x, int y, int width,
                                                   int height) {
  vumo::test::TestClientOptions o;
  o.title = title;
  o.rgb = rgb;
  o.x = x;
  o.y = y;
  o.width = width;
  o.height = height;
  return o;
}

inline Point centre(const Rect& r) { return Point{r.x() + r.width() / 2, r.y() + r.height() / 2}; }

inline uint32_t pixelAt(const Image::Ptr& image, const Point& p) {
  if (!image || p.x < 0 || p.y < 0 || p.x >= image->width() || p.y >= image->height()) return 0;
  return image->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
}

// The X11 platform on the process's shared X session (Xvfb with openbox), installed for each test.
class X11BackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session = vumo::test::sharedXSession();
    platform = x11::createX11Platform(session->display().c_str());
  }
  static void TearDownTestSuite() { platform.reset(); }
  void SetUp() override {
    ASSERT_TRUE(platform) << "cannot open " << session->display();
    Platform::install(platform);
  }
  void TearDown() override { Platform::install(nullptr); }

  static std::unique_ptr<vumo::test::TestClient> launch(const vumo::test::TestClientOptions& options) {
    return vumo::test::TestClient::launch(*session, options);
  }

  static std::optional<WindowInfo> listed(uint32_t number, uint32_t options = window_list_option::kExcludeDesktopElements) {
    for (const WindowInfo& w : platform->windowList().windowList(options)) {
      if (w.number == number) return w;
    }
    return std::nullopt;
  }

  // The window as the window manager's list reports it, as the capture code would track it.
  static VumoWindow tracked(uint32_t number) {
    const auto info = listed(number);
    VumoWindow w;
    if (!info) return w;
    w.setWindowID(info->number);
    w.setWindowName(info->name);
    w.setOwnerPID(info->ownerPid);
    w.setWindowBounds(info->bounds);
    return w;
  }

  static inline std::shared_ptr<vumo::test::XSession> session;
  static inline std::shared_ptr<Platform> platform;
};

}  // namespace vumo::capture::test_x11
