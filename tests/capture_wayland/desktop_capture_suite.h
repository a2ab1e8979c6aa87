#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop_test_session.h"
#include "vumo_test/child_process.h"

namespace vumo::test {

// The tests of one suite share one desktop, started by the first of them (script and its arguments as
// DesktopTestSession::start takes them); each test gets home_, a folder of its name in the desktop's HOME.
// Where the desktop cannot start, every test prints "skipped: <reason>" and is skipped.
class DesktopCaptureSuite : public ::testing::Test {
 protected:
  DesktopCaptureSuite(std::string script, std::vector<std::string> arguments)
      : script_(std::move(script)), arguments_(std::move(arguments)) {}

  // The next suite of the program starts a desktop of its own.
  static void TearDownTestSuite() {
    session_.reset();
    skipReason_.clear();
  }
  void SetUp() override;

  static std::string readFile(const std::string& path);
  // The restore token the library presents on its next start, kept in home_ as the desktop's user would have.
  void keepToken(const std::string& token) const;
  // vumo-capture in the desktop: `frames` frames at 10 a second into `pngFolder`, its state and log in home_.
  ChildSpec captureSpec(const std::string& pngFolder, int frames) const;
  ChildResult capture(const std::string& pngFolder, int frames) const;

  static std::unique_ptr<DesktopTestSession> session_;
  static std::string skipReason_;
  std::string home_;

 private:
  const std::string script_;
  const std::vector<std::string> arguments_;
};

}  // namespace vumo::test
