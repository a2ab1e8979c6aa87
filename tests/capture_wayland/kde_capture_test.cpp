// vumo-capture on a real headless KDE desktop: kwin's virtual backend, PipeWire, WirePlumber,
// xdg-desktop-portal and its KDE backend, with a dialog of a known colour on the screen. The permission
// store holds restore tokens for the dialog's window and for the output, so no chooser dialog opens:
// it would need the whole Plasma workspace.
#include <gtest/gtest.h>

#include <string>

#include "desktop_capture_suite.h"
#include "png_picture.h"
#include "vumo_test/child_process.h"

namespace vumo::test {
namespace {

// A second of the dialog's moving bar.
constexpr int kFrames = 10;

// The summary's "name": number, -1 where it has none.
int summaryNumber(const std::string& summary, const std::string& name) {
  const size_t at = summary.find("\"" + name + "\": ");
  return at == std::string::npos ? -1 : std::stoi(summary.substr(at + name.size() + 4));
}

class KdeCaptureTest : public DesktopCaptureSuite {
 protected:
  KdeCaptureTest() : DesktopCaptureSuite("kde_session.py", {VUMO_CAPTURE_TOOL}) {}
};

// KDE tells no size for a window's stream: the picture's own decides.
TEST_F(KdeCaptureTest, AWindowTokenGivesFramesOfTheWindowAtItsOwnSize) {
  keepToken(session_->value("WINDOW_TOKEN"));
  const ChildResult run = capture(home_ + "/frames", kFrames);
  ASSERT_EQ(run.exitCode(), 0) << run.out << run.err;
  EXPECT_EQ(summaryNumber(run.out, "error"), 0) << run.out;

  const Picture first = readPicture(framePath(home_ + "/frames", 1));
  const Picture last = readPicture(framePath(home_ + "/frames", kFrames));
  ASSERT_FALSE(last.pixels.empty()) << run.out;
  EXPECT_EQ(last.width, summaryNumber(run.out, "width")) << run.out;
  EXPECT_EQ(last.height, summaryNumber(run.out, "height")) << run.out;
  EXPECT_LT(last.width, 640) << "the window, not the 640x480 output";
  EXPECT_LT(last.height, 480);
  const uint32_t colour = std::stoul(session_->value("WINDOW_COLOUR"), nullptr, 16);
  EXPECT_GT(last.count(colour), long(last.pixels.size() / 2)) << "the dialog fills its frames";
  EXPECT_NE(first.pixels, last.pixels) << "the frames follow the dialog's moving bar";
}

}  // namespace
}  // namespace vumo::test
