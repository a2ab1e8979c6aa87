#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "support/log_files.h"
#include "vumo_test/child_process.h"
#include "vumo_test/temp_dir.h"

namespace vumo::log {
namespace {

using log_test::log_file;

TEST(LogProcessTest, EverythingLoggedBeforeExitIsWritten) {
  vumo::test::TempDir dir;
  // More than the queue holds, so records are still queued when main returns.
  const int count = 30000;
  const auto result =
      vumo::test::runChild({CAPTURE_LOG_CHILD, {"lines", dir.path(), std::to_string(count)}});
  ASSERT_EQ(result.exitCode(), 0) << result.err;
  const std::vector<std::string> lines = log_test::decoded_log(dir.path());
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(count) + 2);
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(log_test::message_of(lines[static_cast<std::size_t>(i) + 2]),
              "line " + std::to_string(i));
  }
}

TEST(LogProcessTest, AFileThatCannotBeOpenedIsReportedOnStderr) {
  vumo::test::TempDir dir;
  ASSERT_EQ(::mkdir(log_file(dir.path(), 1).c_str(), 0755), 0);
  const auto result = vumo::test::runChild({CAPTURE_LOG_CHILD, {"folder", dir.path()}});
  EXPECT_EQ(result.exitCode(), 0);
  EXPECT_NE(result.err.find("Failed opening file " + log_file(dir.path(), 1) + " for writing"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace vumo::log
