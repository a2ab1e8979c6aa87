/*
 * Starts the suite's shared desktop on first use and runs the capture tool inside it. SetUp gives
 * every test a home_ path, under which keepToken, captureSpec and capture place the token, state
 * and log. They all go through session_, so they work only after a SetUp that did not skip.
 */
#include "desktop_capture_suite.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vumo::test {

std::unique_ptr<DesktopTestSession> DesktopCaptureSuite::session_;
std::string DesktopCaptureSuite::skipReason_;

void DesktopCaptureSuite::SetUp() {
  // A reason left by an earlier failed start keeps the following tests from trying again and
  // waiting each time.
  if (!session_ && skipReason_.empty()) {
    auto s = DesktopTestSession::start(script_, arguments_, skipReason_);
    if (s) session_ = std::make_unique<DesktopTestSession>(std::move(*s));
  }
  if (!session_) {
    std::printf("skipped: %s\n", skipReason_.c_str());
    GTEST_SKIP() << skipReason_;
  }
  home_ = session_->value("HOME") + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string DesktopCaptureSuite::readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void DesktopCaptureSuite::keepToken(const std::string& token) const {
  // The word sh fills $0, so folder and token arrive as $1 and $2 and the shell never parses their
  // text.
  const ChildResult kept = runChild(session_->client(
      "/bin/sh", {"-c", "mkdir -p -m 0700 \"$1\" && printf '%s\\n' \"$2\" > \"$1/screencast-restore-token\"", "sh",
                  home_ + "/state", token}));
  ASSERT_EQ(kept.exitCode(), 0) << kept.err;
}

ChildSpec DesktopCaptureSuite::captureSpec(const std::string& pngFolder, int frames) const {
  return session_->client("VUMO_CAPTURE_STATE_DIR=" + home_ + "/state",
                          {session_->value("TOOL"), "capture", "--frames", std::to_string(frames), "--fps", "10",
                           "--json", "--png", pngFolder, "--log", home_ + "/log"});
}

ChildResult DesktopCaptureSuite::capture(const std::string& pngFolder, int frames) const {
  return runChild(captureSpec(pngFolder, frames), std::chrono::seconds(60));
}

}  // namespace vumo::test
