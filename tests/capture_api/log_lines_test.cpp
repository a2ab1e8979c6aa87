// The fixed log texts of the interface and the session, and the facade's log folder rule.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "VumoCaptureSession.h"
#include "VumoScreenCapture.h"
#include "screencapture/log/LogFacility.h"
#include "support/log_capture.h"
#include "support/sim_capture.h"
#include "vumo_pixel_buffer.h"
#include "vumo_screencapture.h"

using namespace capture_api_test;
using vumo::capture::Rect;
using vumo::capture::test_log::LogCapture;

namespace {

struct Expectation {
  const char *module;
  std::string message;
};

struct LineCase {
  const char *what;
  std::function<void()> call;
  std::vector<Expectation> lines;
};

TEST(LogLinesTest, InterfaceAndSessionWriteTheirFixedTexts) {
  SimWorld world;
  LogCapture log;
  const uint32_t window = world.addWindow("Chat", Rect(10, 10, 300, 200));
  const LineCase cases[] = {
      {"call before init",
       [] { vumo_screencapture_is_capturing(); },
       {{"ScreenCapture", "vumo_screencapture_is_capturing"},
        {"ScreenCaptureImpl", "Capture Session not exists"},
        {"ScreenCaptureImpl", "provider running state: 0"}}},
      {"second init", [] { vumo_screencapture_init(); vumo_screencapture_init(); }, {{"ScreenCaptureImpl", "Init already init"}}},
      {"rate out of range",
       [] { vumo_screencapture_set_fps(61); },
       {{"ScreenCapture", "vumo_screencapture_set_fps, fps: 61"},
        {"ScreenCaptureImpl", "SetFPS fps: 61"},
        {"ScreenCaptureImpl", "Fps out of range"}}},
      {"start without target",
       [] { vumo_screencapture_start_capture(); },
       {{"CaptureSession", "-[VumoCaptureSession startCapture] no capture source."},
        {"ScreenCaptureImpl", "CaptureSession is started"}}},
      {"abandoned call",
       [] { vumo_screencapture_activate_window_when_capturing(5); },
       {{"ScreenCapture", "this method is abandon\xef\xbc\x8cuse vumo_windowthumbnail_show_source_window instead "
                          "vumo_screencapture_activate_window_when_capturing, 5"}}},
      {"screen rectangle spelled both ways",
       [] { vumo_screencapture_set_target_screen_rect(1, 1, 2, 3, 4); },
       {{"ScreenCapture", "vumo_screencapture_set_target_rect, screenID: 1, left: 1, top: 2, width: 3, height: 4"},
        {"ScreenCaptureImpl", "screenID is not screen"}}},
      {"screen with excluded windows",
       [window] {
         vumo_screencapture_set_excluded_windows(&window, 1, true);
         vumo_screencapture_set_target_screen(1);
       },
       {{"CaptureSession", "setExcludeWindows " + std::to_string(window) + " is add"},
        {"ScreenCaptureImpl", "excludeWindows count is exists"}}},
      {"pixel format",
       [] { vumo_screencapture_set_capture_video_pixel_format(100); },
       {{"ScreenCapture", "vumo_screencapture_set_capture_video_pixel_format  100"}}},
  };
  for (const LineCase &c : cases) {
    c.call();
    for (const Expectation &e : c.lines) {
      EXPECT_TRUE(log.waitForLine(e.module, e.message)) << c.what << ": [" << e.module << "] " << e.message;
    }
  }
}

TEST(LogLinesTest, SessionRefusesARectangleReachingPastTheScreenOrWithoutAreaWithItsText) {
  SimWorld world;
  LogCapture log;
  vumo_screencapture_init();
  librarySession()->setTargetRect(kMainDisplay, 1121, 0, 800, 600);
  // A call made before the one before it ran would take its place.
  drainTaskQueue();
  librarySession()->setTargetRect(kMainDisplay, 0, 481, 800, 600);
  drainTaskQueue();
  librarySession()->setTargetRect(kMainDisplay, 10, 20, 0, -5);
  EXPECT_TRUE(log.waitForLine("CaptureSession", "the width is too large!!!!!! theScreenWidth is 1920.000000"));
  EXPECT_TRUE(log.waitForLine("CaptureSession", "the height is too large!!!!!! theScreenHeight is 1080.000000"));
  EXPECT_TRUE(log.waitForLine("CaptureSession", "the rect is outside the screen: pos: (10, 20), size: (0, -5)"));
}

TEST(LogLinesTest, AWindowTitleHoldingANewlineCannotForgeARecord) {
  SimWorld world;
  LogCapture log;
  vumo_screencapture_set_log_level(4, nullptr);
  const char forged[] = "[1221 00:00:00.000][0][E][:1][ScreenCaptureImpl:1]:FORGED LINE";
  const uint32_t window = world.addWindow(std::string("innocent\n") + forged + "\r\x1b[2J", Rect(10, 10, 300, 200));
  vumo_screencapture_init();
  int count = 0;
  vumo_screencapture_free_window_list(vumo_screencapture_enum_window_list(0, &count));
  // One record, its control characters escaped; nothing that reads as a record of its own.
  EXPECT_TRUE(log.waitForLine("ScreenCaptureImpl", "find out window " + std::to_string(window) +
                                                       ", title: innocent\\n" + forged + "\\r\\x1b[2J"));
  EXPECT_EQ(log.count("ScreenCaptureImpl", "FORGED LINE"), 0);
}

TEST(LogLinesTest, ThePlatformsRecordsGoIntoTheLibraryLog) {
  LogCapture log;
  vumo_pixel_buffer_get_width(nullptr);
  EXPECT_TRUE(log.waitForLine("PixelBuffer", "vumo_pixel_buffer_get_width: (nil) is not a pixel buffer"));
}

TEST(LogLinesTest, FacadeLogFolderThatIsNotAsciiOnlyRaisesTheLevel) {
  LogCapture log;
  const std::string unusable = "/tmp/vumo-capture-\xc3\xbc-" + std::to_string(getpid());
  VumoScreenCapture::sharedInstance()->setLogFolder(unusable);
  EXPECT_EQ(vumo::log::LogFacility::shared().level(), 4);
  struct stat info;
  EXPECT_NE(stat(unusable.c_str(), &info), 0);
  // The log goes on where it was.
  vumo_screencapture_get_virtual_desktop_rect();
  EXPECT_TRUE(log.waitForLine("ScreenCapture", "vumo_screencapture_get_virtual_desktop_rect"));
}

}  // namespace
