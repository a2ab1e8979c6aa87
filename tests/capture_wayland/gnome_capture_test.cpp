// vumo-capture on a real headless GNOME desktop: mutter, PipeWire, WirePlumber, xdg-desktop-portal and
// its GNOME backend, with a terminal of a known colour on the screen. The permission store holds a
// restore token for the monitor, so a client presenting it starts without the chooser dialog; a client
// without one gets the dialog, which a test answers through the accessibility bus before the client
// goes: GNOME's backend of Debian 12 crashes when a client goes away while its dialog is open.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "desktop_capture_suite.h"
#include "png_picture.h"
#include "vumo_test/child_process.h"

namespace vumo::test {
namespace {

using namespace std::chrono_literals;

// What both GNOME desktops' tests do: keep a token, capture, answer the dialog.
class GnomeDesktopTest : public DesktopCaptureSuite {
 protected:
  // A second of the terminal printing.
  static constexpr int kFrames = 10;

  explicit GnomeDesktopTest(std::vector<std::string> arguments)
      : DesktopCaptureSuite("gnome_session.py", std::move(arguments)) {}

  std::string tokenFile() const { return home_ + "/state/screencast-restore-token"; }

  // Presses `button` in the portal's dialog once it shows, with `source` on dialog page `page` chosen
  // first where given.
  ChildResult answerDialog(const std::string& button, const std::string& page = "", const std::string& source = "") {
    std::vector<std::string> args{VUMO_WAYLAND_TEST_DIR "/answer_dialog.py", button};
    if (!page.empty()) args.insert(args.end(), {page, source});
    return runChild(session_->client("/usr/bin/python3", args), 60s);
  }

  uint32_t terminalColour() const { return std::stoul(session_->value("BACKGROUND"), nullptr, 16); }
};

// mutter alone: monitors only.
class GnomeCaptureTest : public GnomeDesktopTest {
 protected:
  GnomeCaptureTest() : GnomeDesktopTest({VUMO_CAPTURE_TOOL}) {}
};

// gnome-shell, whose portal backend offers windows; the token stands for the terminal's window.
class GnomeShellCaptureTest : public GnomeDesktopTest {
 protected:
  GnomeShellCaptureTest() : GnomeDesktopTest({"--shell", VUMO_CAPTURE_TOOL}) {}
};

TEST_F(GnomeCaptureTest, ASeededTokenStartsWithoutADialogAndTheFramesShowTheScreen) {
  keepToken(session_->value("TOKEN"));
  const ChildResult run = capture(home_ + "/frames", kFrames);
  ASSERT_EQ(run.exitCode(), 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\"error\": 0"), std::string::npos) << run.out;

  const uint32_t terminal = terminalColour();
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

TEST_F(GnomeCaptureTest, CancelInTheDialogLeavesNoScreenAndTheLogSaysWhy) {
  // No token kept: the portal asks.
  ChildSpec spec = captureSpec(home_ + "/frames", kFrames);
  spec.captureOutput = spec.captureErrors = true;
  ChildProcess tool = ChildProcess::spawn(spec);
  const ChildResult answered = answerDialog("Cancel");
  ASSERT_EQ(answered.exitCode(), 0) << answered.err;
  ASSERT_TRUE(tool.finish(60s)) << "the tool ends once the dialog is answered";

  EXPECT_EQ(tool.describeExit(), "exit code 1") << tool.out() << tool.err();
  EXPECT_NE(tool.err().find("nothing to capture"), std::string::npos) << "the host sees no screen: " << tool.err();
  const ChildResult log = runChild(ChildSpec{VUMO_LOGCAT, {"--module", "Wayland", home_ + "/log"}}, 20s);
  EXPECT_NE(log.out.find("ScreenCast portal: Start: the user refused (response 1)"), std::string::npos)
      << log.out << log.err;
}

TEST_F(GnomeShellCaptureTest, AWindowSourceComesAtTheWindowsOwnSizeThoughItsStreamIsTheMonitors) {
  keepToken(session_->value("TOKEN"));
  const ChildResult run = capture(home_ + "/frames", kFrames);
  ASSERT_EQ(run.exitCode(), 0) << run.out << run.err;

  const Picture first = readPicture(framePath(home_ + "/frames", 1));
  const Picture last = readPicture(framePath(home_ + "/frames", kFrames));
  ASSERT_FALSE(last.pixels.empty()) << run.out;
  // The stream is 640x480 with the window in its top-left corner; its crop is the window.
  EXPECT_LT(last.width, 640) << run.out;
  EXPECT_LT(last.height, 480);
  const uint32_t terminal = terminalColour();
  EXPECT_GT(last.count(terminal), long(last.pixels.size() * 3 / 4)) << "the terminal fills the frame";
  for (int y = 0; y < last.height; ++y) {
    ASSERT_EQ(last.pixels[size_t(y) * last.width + last.width - 1] & 0xffffffu, terminal)
        << "the window reaches the frame's right edge, row " << y;
  }
  EXPECT_NE(first.pixels, last.pixels) << "the frames follow the window as the terminal prints";
}

TEST_F(GnomeShellCaptureTest, TheWindowChosenInTheDialogIsCapturedAndItsTokenServesTheNextStart) {
  ChildSpec spec = captureSpec(home_ + "/chosen", kFrames);
  spec.captureOutput = spec.captureErrors = true;
  ChildProcess tool = ChildProcess::spawn(spec);
  const ChildResult answered = answerDialog("Share", "Single Window", session_->value("TITLE"));
  ASSERT_EQ(answered.exitCode(), 0) << answered.err;
  ASSERT_TRUE(tool.finish(60s));
  EXPECT_EQ(tool.describeExit(), "exit code 0") << tool.out() << tool.err();
  const Picture chosen = readPicture(framePath(home_ + "/chosen", kFrames));
  EXPECT_LT(chosen.width, 640) << "the window, not the monitor: " << tool.out();
  EXPECT_GT(chosen.count(terminalColour()), long(chosen.pixels.size() * 3 / 4));

  // No one answers now: frames come only if the token the dialog's choice earned skips it.
  const ChildResult again = capture(home_ + "/again", kFrames);
  ASSERT_EQ(again.exitCode(), 0) << again.out << again.err;
  const Picture restored = readPicture(framePath(home_ + "/again", kFrames));
  EXPECT_EQ(restored.width, chosen.width) << "the same window";
  EXPECT_EQ(restored.height, chosen.height);
}

}  // namespace
}  // namespace vumo::test
