// vumo-capture on a real headless GNOME desktop: mutter, PipeWire, WirePlumber, xdg-desktop-portal and
// its GNOME backend, with a terminal of a known colour on the screen. The permission store holds a
// restore token for the monitor, so no chooser dialog opens: GNOME's backend of Debian 12 crashes when
// a client goes away while its dialog is open.
#include <gtest/gtest.h>

#include <chrono>

#include "desktop_capture_suite.h"
#include "png_picture.h"
#include "vumo_test/child_process.h"

namespace vumo::test {
namespace {

using namespace std::chrono_literals;

class GnomeCaptureTest : public DesktopCaptureSuite {
 protected:
  // A second of the terminal printing.
  static constexpr int kFrames = 10;

  GnomeCaptureTest() : DesktopCaptureSuite("gnome_session.py", {VUMO_CAPTURE_TOOL}) {}

  std::string tokenFile() const { return home_ + "/state/screencast-restore-token"; }
};

TEST_F(GnomeCaptureTest, ASeededTokenStartsWithoutADialogAndTheFramesShowTheScreen) {
  keepToken(session_->value("TOKEN"));
  const ChildResult run = capture(home_ + "/frames", kFrames);
  ASSERT_EQ(run.exitCode(), 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\"error\": 0"), std::string::npos) << run.out;

  const uint32_t terminal = std::stoul(session_->value("BACKGROUND"), nullptr, 16);
  const Picture first = readPicture(framePath(home_ + "/frames", 1));
  const Picture last = readPicture(framePath(home_ + "/frames", kFrames));
  ASSERT_FALSE(last.pixels.empty()) << run.out;
  EXPECT_EQ(last.width, 640) << "mutter's virtual monitor";
  EXPECT_EQ(last.height, 480);
  EXPECT_GT(last.count(terminal), long(last.pixels.size() / 20)) << "the terminal is on the screen";
  EXPECT_NE(first.pixels, last.pixels) << "the frames follow the screen as the terminal prints";
}

TEST_F(GnomeCaptureTest, TheTokenThePortalHandsBackServesTheNextStart) {
  keepToken(session_->value("TOKEN"));
  const ChildResult first = capture(home_ + "/first", kFrames);
  ASSERT_EQ(first.exitCode(), 0) << first.out << first.err;
  const std::string handedBack = readFile(tokenFile());
  ASSERT_FALSE(handedBack.empty()) << "kept for the next start";

  // No one answers a dialog here: frames come only if the kept token skips it.
  const ChildResult second = capture(home_ + "/second", kFrames);
  ASSERT_EQ(second.exitCode(), 0) << second.out << second.err;
  EXPECT_FALSE(readPicture(framePath(home_ + "/second", kFrames)).pixels.empty()) << second.out;
}

}  // namespace
}  // namespace vumo::test
