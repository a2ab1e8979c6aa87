// vumo-capture on a real headless Wayland desktop: sway, PipeWire, WirePlumber, xdg-desktop-portal and
// its wlr backend, with a terminal of a known colour on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "desktop_capture_suite.h"
#include "png_picture.h"
#include "vumo_test/child_process.h"
#include "vumo_test/wait_until.h"

namespace vumo::test {
namespace {

using namespace std::chrono_literals;

class SwayCaptureTest : public DesktopCaptureSuite {
 protected:
  // A second of the terminal printing: the screen changes between the first and the last, even when loaded.
  static constexpr int kFrames = 10;

  SwayCaptureTest()
      : DesktopCaptureSuite("sway_session.py", {VUMO_WLR_PORTAL_CACHE, VUMO_CAPTURE_TOOL, VUMO_WINDOW_LIST_PROBE}) {}

  struct ListedWindow {
    std::string handle, title, appId, states;
  };
  // The windows the backend lists on this desktop, as the probe prints them.
  static std::vector<ListedWindow> listedWindows() {
    const ChildResult run = runChild(session_->client(session_->value("WINDOW_LIST"), {}), 20s);
    EXPECT_EQ(run.exitCode(), 0) << run.err;
    std::vector<ListedWindow> windows;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      ListedWindow w;
      std::istringstream fields(line);
      std::getline(fields, w.handle, '\t'), std::getline(fields, w.title, '\t'), std::getline(fields, w.appId, '\t');
      std::getline(fields, w.states);
      windows.push_back(w);
    }
    return windows;
  }

  // vumo-capture in the session, kFrames frames into `pngFolder`, its restore token kept in this test's folder.
  ChildResult capture(const std::string& pngFolder, const std::string& logFolder) {
    ChildSpec spec = session_->client("VUMO_CAPTURE_STATE_DIR=" + home_ + "/state",
                                      {session_->value("TOOL"), "capture", "--frames", std::to_string(kFrames), "--fps",
                                       "10", "--json", "--png", pngFolder, "--log", logFolder});
    return runChild(spec, 60s);
  }

  // What the wlr portal logged so far.
  static std::string wlrPortalLog() { return readFile(session_->value("LOGS") + "/xdg-desktop-portal-wlr.log"); }
};

TEST_F(SwayCaptureTest, TheToolChoosesWaylandAndWritesFramesOfTheScreenShowingTheTerminal) {
  const ChildResult run = capture(home_ + "/frames", home_ + "/log");
  ASSERT_EQ(run.exitCode(), 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\"error\": 0"), std::string::npos) << run.out;

  const uint32_t background = std::stoul(session_->value("BACKGROUND"), nullptr, 16);
  std::vector<Picture> frames;
  for (int frame = 1; frame <= kFrames; ++frame) {
    const std::string name = framePath(home_ + "/frames", frame);
    Picture picture = readPicture(name);
    ASSERT_FALSE(picture.pixels.empty()) << name << ": " << run.out;
    EXPECT_EQ(picture.width, 640) << "HEADLESS-1 as sway's configuration sets it";
    EXPECT_EQ(picture.height, 480);
    EXPECT_GT(picture.count(background), long(picture.pixels.size() / 2)) << name << ": the terminal fills the screen";
    frames.push_back(std::move(picture));
  }
  EXPECT_NE(frames.front().pixels, frames.back().pixels) << "the frames follow the screen as the terminal prints";

  const ChildResult log = runChild(ChildSpec{VUMO_LOGCAT, {"--module", "Platform", home_ + "/log"}}, 20s);
  EXPECT_NE(log.out.find("capture backend wayland: Wayland session with a ScreenCast portal"), std::string::npos)
      << "chosen by itself: " << log.out << log.err;
  const ChildResult wayland = runChild(ChildSpec{VUMO_LOGCAT, {"--module", "Wayland", home_ + "/log"}}, 20s);
  EXPECT_NE(wayland.out.find("the portal reports source type 2 for a stream asked as 1; taken as 1"), std::string::npos)
      << "the wlr portal's own numbering of a monitor: " << wayland.out << wayland.err;
}

TEST_F(SwayCaptureTest, TheRestoreTokenOfTheFirstRunIsSentOnTheSecond) {
  const ChildResult first = capture(home_ + "/first", home_ + "/log");
  ASSERT_EQ(first.exitCode(), 0) << first.out << first.err;
  EXPECT_TRUE(std::ifstream(home_ + "/state/screencast-restore-token").good()) << "kept for the next start";
  const std::string before = wlrPortalLog();
  EXPECT_EQ(before.find("restore data available"), std::string::npos) << "no token on the first start";

  const ChildResult second = capture(home_ + "/second", home_ + "/log");
  ASSERT_EQ(second.exitCode(), 0) << second.out << second.err;
  EXPECT_TRUE(std::ifstream(home_ + "/second/frame-000010.png").good()) << second.out;
  // The portal hands what the token stands for to its wlr backend, which has no dialog to skip.
  const std::string since = wlrPortalLog().substr(before.size());
  EXPECT_NE(since.find("restore data available"), std::string::npos) << since;
  EXPECT_NE(since.find("restore_data.output_name: HEADLESS-1"), std::string::npos) << since;
}

TEST_F(SwayCaptureTest, AStillScreenIsListedAndItsCaptureBeginsWhenItChanges) {
  const std::string desktopHome = session_->value("HOME");
  std::ofstream(desktopHome + "/still") << "\n";
  ASSERT_TRUE(waitUntil([&] { return std::ifstream(desktopHome + "/stilled").good(); }, 20s)) << "the terminal stops";

  const ChildResult listed = runChild(session_->client("VUMO_CAPTURE_STATE_DIR=" + home_ + "/state",
                                                       {session_->value("TOOL"), "list", "--json"}),
                                      60s);
  EXPECT_NE(listed.out.find("\"primary\": true"), std::string::npos)
      << "HEADLESS-1 is listed though it sent no frame: " << listed.out << listed.err;

  // Capture starts on the still screen; its frames come once the terminal prints again.
  const std::string before = wlrPortalLog();
  ChildSpec spec = session_->client("VUMO_CAPTURE_STATE_DIR=" + home_ + "/state",
                                    {session_->value("TOOL"), "capture", "--frames", "3", "--fps", "10", "--json",
                                     "--png", home_ + "/frames", "--log", home_ + "/log"});
  spec.captureOutput = spec.captureErrors = true;
  ChildProcess tool = ChildProcess::spawn(spec);
  const bool started = waitUntil(
      [&] { return wlrPortalLog().find("dbus: start method invoked", before.size()) != std::string::npos; }, 30s);
  std::remove((desktopHome + "/still").c_str());
  ASSERT_TRUE(started) << "the portal was asked to start: " << wlrPortalLog().substr(before.size());
  tool.finish(60s);
  EXPECT_NE(tool.out().find("\"error\": 0"), std::string::npos) << tool.out() << tool.err();
  const Picture first = readPicture(home_ + "/frames/frame-000001.png");
  EXPECT_EQ(first.width, 640) << tool.out() << tool.err();
  EXPECT_EQ(first.height, 480);
}

// Sway tells any client its windows' titles, app ids and states, not their places or pictures: the
// windows are listed, their states follow the focus, and a capture of one fails once, saying why.
TEST_F(SwayCaptureTest, TheWindowListShowsTheTerminalsTitleAndStateAndItsCaptureFailsSayingWhy) {
  const auto alone = listedWindows();
  ASSERT_EQ(alone.size(), 1u) << "the terminal";
  const ListedWindow terminal = alone[0];
  EXPECT_EQ(terminal.appId, "foot");
  EXPECT_EQ(terminal.states, "active") << "the only window has the focus";
  const ChildResult tree = runChild(session_->client("SWAYSOCK=" + session_->value("SWAYSOCK"), {"swaymsg", "-t", "get_tree"}), 20s);
  EXPECT_FALSE(terminal.title.empty());
  EXPECT_NE(tree.out.find("\"name\": \"" + terminal.title + "\""), std::string::npos)
      << "the title sway shows: " << terminal.title << "\n" << tree.out << tree.err;

  // A second window takes the focus from the terminal.
  ChildProcess second = ChildProcess::spawn(session_->client("foot", {"--title", "second window", "sleep", "300"}));
  const auto states = [](const std::vector<ListedWindow>& windows, const std::string& title) {
    std::string found;
    for (const ListedWindow& w : windows) found += w.title == title ? w.appId + ":" + w.states : "";
    return found;
  };
  std::vector<ListedWindow> both;
  const auto focusMoved = [&] {
    both = listedWindows();
    return both.size() == 2 && states(both, terminal.title) == "foot:-" && states(both, "second window") == "foot:active";
  };
  EXPECT_TRUE(waitUntil(focusMoved, 30s)) << states(both, terminal.title) << " / " << states(both, "second window");

  // The library offers the terminal by its title (ids are each process's own: the compositor gives none);
  // capturing it fails at once, with the reason in the log.
  const ChildResult list =
      runChild(session_->client("VUMO_CAPTURE_STATE_DIR=" + home_ + "/state", {session_->value("TOOL"), "list", "--json"}),
               60s);
  std::smatch listed;
  const std::regex terminalItem("\\{\"handle\": ([0-9]+), \"title\": \"" + terminal.title + "\"\\}");
  ASSERT_TRUE(std::regex_search(list.out, listed, terminalItem)) << list.out << list.err;
  const std::string handle = listed[1];
  const ChildResult capture = runChild(
      session_->client("VUMO_CAPTURE_STATE_DIR=" + home_ + "/state",
                       {session_->value("TOOL"), "capture", "--window", handle, "--seconds", "2", "--json", "--log",
                        home_ + "/log"}),
      60s);
  EXPECT_NE(capture.exitCode(), 0);
  EXPECT_NE(capture.out.find("\"frames\": 0"), std::string::npos) << capture.out;
  EXPECT_NE(capture.out.find("\"error\": 3"), std::string::npos) << capture.out << capture.err;
  const ChildResult log = runChild(ChildSpec{VUMO_LOGCAT, {"--module", "WindowCaptureSession", home_ + "/log"}}, 20s);
  EXPECT_NE(log.out.find("window " + handle + " cannot be captured: no window pictures on this compositor"),
            std::string::npos)
      << log.out << log.err;

  second.stop();
  const auto focusBack = [&] { return states(listedWindows(), terminal.title) == "foot:active"; };
  EXPECT_TRUE(waitUntil([&] { return listedWindows().size() == 1 && focusBack(); }, 30s))
      << "a closed window leaves the list and the focus returns";
}

}  // namespace
}  // namespace vumo::test
