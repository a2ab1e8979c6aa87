// vumo-capture on a real headless KDE desktop: kwin's virtual backend, PipeWire, WirePlumber,
// xdg-desktop-portal and its KDE backend, with a dialog of a known colour, its text changing, on the
// screen. The permission store holds restore tokens for the dialog's window and for the output, so no
// chooser dialog opens: it would need the whole Plasma workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "desktop_capture_suite.h"
#include "png_picture.h"
#include "vumo_test/child_process.h"

namespace vumo::test {
namespace {

// A second of the dialog's changing text.
constexpr int kFrames = 10;
// Past the border kwin draws round a window, not yet past its title bar.
constexpr int kEdge = 6;

// The summary's "name": number, -1 where it has none.
int summaryNumber(const std::string& summary, const std::string& name) {
  const size_t at = summary.find("\"" + name + "\": ");
  return at == std::string::npos ? -1 : std::stoi(summary.substr(at + name.size() + 4));
}

// The first and the last of kFrames frames of the source a seeded token stands for.
struct SourceFrames {
  Picture first, last;
  uint32_t colour = 0;  // the dialog's
};

class KdeCaptureSuite : public DesktopCaptureSuite {
 protected:
  explicit KdeCaptureSuite(std::vector<std::string> arguments)
      : DesktopCaptureSuite("kde_session.py", std::move(arguments)) {}

  // Captures with the token the note `tokenNote` names; the frames follow the dialog's text.
  void captureSource(const std::string& tokenNote, SourceFrames& frames) {
    keepToken(session_->value(tokenNote));
    const ChildResult run = capture(home_ + "/frames", kFrames);
    ASSERT_EQ(run.exitCode(), 0) << run.out << run.err;
    EXPECT_EQ(summaryNumber(run.out, "error"), 0) << run.out;
    frames.first = readPicture(framePath(home_ + "/frames", 1));
    frames.last = readPicture(framePath(home_ + "/frames", kFrames));
    ASSERT_FALSE(frames.last.pixels.empty()) << run.out;
    EXPECT_EQ(frames.last.width, summaryNumber(run.out, "width")) << run.out;
    EXPECT_EQ(frames.last.height, summaryNumber(run.out, "height")) << run.out;
    EXPECT_NE(frames.first.pixels, frames.last.pixels) << "the frames follow the dialog's text";
    frames.colour = std::stoul(session_->value("WINDOW_COLOUR"), nullptr, 16);
  }
};

class KdeCaptureTest : public KdeCaptureSuite {
 protected:
  KdeCaptureTest() : KdeCaptureSuite({VUMO_CAPTURE_TOOL}) {}
};

// KDE tells no size for a window's stream: the picture's own decides.
TEST_F(KdeCaptureTest, AWindowTokenGivesFramesOfTheWindowAtItsOwnSize) {
  SourceFrames frames;
  ASSERT_NO_FATAL_FAILURE(captureSource("WINDOW_TOKEN", frames));
  EXPECT_LT(frames.last.width, 640) << "the window, not the 640x480 output";
  EXPECT_LT(frames.last.height, 480);
  EXPECT_GT(frames.last.count(frames.colour), long(frames.last.pixels.size() / 2)) << "the dialog fills its frames";
}

// The portal hands back a token (here the seeded one again) with what the KDE backend itself wrote
// for the window; no dialog is answered here, so the second start has frames only if it skips it.
TEST_F(KdeCaptureTest, TheTokenThePortalHandsBackServesTheNextStart) {
  SourceFrames first;
  ASSERT_NO_FATAL_FAILURE(captureSource("WINDOW_TOKEN", first));
  const std::string handedBack = readFile(home_ + "/state/screencast-restore-token");
  ASSERT_FALSE(handedBack.empty()) << "kept for the next start";

  const ChildResult second = capture(home_ + "/second", kFrames);
  ASSERT_EQ(second.exitCode(), 0) << second.out << second.err;
  const Picture again = readPicture(framePath(home_ + "/second", kFrames));
  EXPECT_EQ(again.width, first.last.width) << "the same window: " << second.out;
  EXPECT_EQ(again.height, first.last.height);
}

// Monitor streams of stock kwin's virtual backend never deliver a buffer; build_kwin.sh's library
// mends that. Built by hand (see the README), so the suite skips until it is.
class KdePatchedKwinTest : public KdeCaptureSuite {
 protected:
  KdePatchedKwinTest() : KdeCaptureSuite({VUMO_CAPTURE_TOOL, VUMO_KWIN_CACHE "/lib"}) {}

  void SetUp() override {
    if (!std::ifstream(VUMO_KWIN_CACHE "/lib/libkwin.so.5").good()) {
      std::printf("skipped: the patched kwin is not built (cmake --build build --target capture_wayland_kwin)\n");
      GTEST_SKIP();
    }
    KdeCaptureSuite::SetUp();
  }
};

// KDE tells no position for a monitor's stream: the one screen is at 0,0 and as large as its picture.
TEST_F(KdePatchedKwinTest, AMonitorTokenGivesFramesOfTheWholeOutputShowingTheWindow) {
  SourceFrames frames;
  ASSERT_NO_FATAL_FAILURE(captureSource("MONITOR_TOKEN", frames));
  EXPECT_EQ(frames.last.width, 640) << "kwin's virtual output";
  EXPECT_EQ(frames.last.height, 480);
  const long dialog = frames.last.count(frames.colour);
  EXPECT_GT(dialog, long(frames.last.pixels.size() / 50)) << "the dialog is on the output";
  EXPECT_LT(dialog, long(frames.last.pixels.size() / 2)) << "and the output is more than the dialog";

  // Upright: kwin's title bar above the dialog, the empty black desktop below it.
  const Picture& picture = frames.last;
  int top = picture.height, bottom = -1, left = picture.width, right = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.pixels[size_t(y) * picture.width + x] != (0xff000000u | frames.colour)) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  const int column = (left + right) / 2;
  ASSERT_GE(top - kEdge, 0);
  ASSERT_LT(bottom + kEdge, picture.height);
  EXPECT_NE(picture.pixels[size_t(top - kEdge) * picture.width + column], 0xff000000u) << "the title bar";
  EXPECT_EQ(picture.pixels[size_t(bottom + kEdge) * picture.width + column], 0xff000000u) << "the desktop";
}

}  // namespace
}  // namespace vumo::test
