#include "desktop_capture_suite.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vumo::test {

std::unique_ptr<DesktopTestSession> DesktopCaptureSuite::session_;
std::string DesktopCaptureSuite::skipReason_;

void DesktopCaptureSuite::SetUp() {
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

}  // namespace vumo::test
