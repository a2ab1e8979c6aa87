#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "process_table.h"
#include "vumo_test/child_process.h"
#include "vumo_test/temp_dir.h"

using namespace vumo::test;
using namespace std::chrono_literals;

TEST(ChildProcess, RunsAProgramToItsEndWithItsOutputAndExitCode) {
  const ChildResult result = runChild({"sh", {"-c", "echo out; echo err >&2; exit 3"}, {{"VUMO_SELFTEST", "x"}}});
  EXPECT_EQ(result.exitCode(), 3);
  EXPECT_EQ(result.out, "out\n");
  EXPECT_EQ(result.err, "err\n");
  EXPECT_EQ(runChild({"sh", {"-c", "echo $VUMO_SELFTEST"}, {{"VUMO_SELFTEST", "set"}}}).out, "set\n");
  EXPECT_EQ(runChild({"sh", {"-c", "kill -9 $$"}}).exitCode(), 128 + 9);
  EXPECT_THROW(runChild({"/nonexistent/program"}), std::runtime_error);
}

// A child that keeps its output open past the deadline fails the wait instead of hanging it, and goes
// with its object.
TEST(ChildProcess, AStuckChildEndsTheWaitAndIsStoppedByPid) {
  pid_t pid = 0;
  {
    ChildSpec spec{"sleep", {"600"}};
    spec.captureOutput = spec.captureErrors = true;
    ChildProcess child = ChildProcess::spawn(spec);
    pid = child.pid();
    EXPECT_FALSE(child.readStdoutUntil([](const std::string& out) { return !out.empty(); }, 50ms));
    EXPECT_FALSE(child.finish(50ms));
    EXPECT_TRUE(child.running());
  }
  EXPECT_FALSE(isAlive(pid));
  EXPECT_THROW(runChild({"sleep", {"600"}}, 50ms), std::runtime_error);
}

TEST(TempDir, IsFreshAndGoesWithItsContents) {
  std::string path;
  {
    const TempDir dir("vumo-selftest");
    path = dir.path();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    ::mkdir(dir.file("sub").c_str(), 0700);
    std::ofstream(dir.file("sub/file")) << "x";
    EXPECT_NE(TempDir("vumo-selftest").path(), path);
  }
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}
