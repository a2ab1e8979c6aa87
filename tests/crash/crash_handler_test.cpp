// A child installs the handler and crashes; it must still die of its signal and leave one
// dump that says what happened.
#include "vumo_crash/crash_handler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "vumo_test/child_process.h"
#include "vumo_test/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ChildRun {
  pid_t pid = -1;
  int status = 0;
  std::string output;
};

ChildRun runChild(const std::string &folder, const std::string &mode) {
  vumo::test::ChildSpec spec{VUMO_CRASH_CHILD, {folder, mode}};
  spec.captureOutput = true;
  vumo::test::ChildProcess child = vumo::test::ChildProcess::spawn(spec);
  if (!child.finish(std::chrono::seconds(60))) throw std::runtime_error("the crash child did not end: " + child.out());
  return {child.pid(), *child.exitStatus(), child.out()};
}

std::vector<fs::path> dumpsIn(const std::string &folder) {
  std::vector<fs::path> dumps;
  for (const auto &entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".dmp") dumps.push_back(entry.path());
  }
  return dumps;
}

std::string readText(const fs::path &path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value after "<key>: " on its own line, or "" when missing.
std::string field(const std::string &dump, const std::string &key) {
  std::smatch match;
  if (!std::regex_search(dump, match, std::regex("(^|\n)" + key + ": ([^\n]*)"))) return {};
  return match[2];
}

struct Crash {
  const char *mode;
  int signal;
  const char *name;
  bool faultAddressKnown;
};

void PrintTo(const Crash &crash, std::ostream *out) { *out << crash.mode; }

class CrashHandlerTest : public ::testing::TestWithParam<Crash> {};

TEST_P(CrashHandlerTest, DiesOfItsSignalAndLeavesOneDump) {
  const Crash crash = GetParam();
  vumo::test::TempDir temp("vumo-crash-test");
  const std::string folder = temp.path() + "/dumps/nested";  // created by the handler
  const ChildRun run = runChild(folder, crash.mode);

  ASSERT_TRUE(WIFSIGNALED(run.status)) << "exit status " << WEXITSTATUS(run.status) << ", output:\n" << run.output;
  EXPECT_EQ(WTERMSIG(run.status), crash.signal);
  EXPECT_NE(run.output.find("installed 1 0"), std::string::npos) << run.output;  // only the first call installs

  const std::vector<fs::path> dumps = dumpsIn(folder);
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_TRUE(std::regex_match(dumps[0].stem().string(), std::regex("[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}")))
      << dumps[0];
  const std::string dump = readText(dumps[0]);

  EXPECT_EQ(field(dump, "signal"), std::string(crash.name) + " (" + std::to_string(crash.signal) + ")");
  EXPECT_EQ(field(dump, "pid"), std::to_string(run.pid));
  EXPECT_EQ(field(dump, "executable"), fs::canonical(VUMO_CRASH_CHILD).string());
  EXPECT_TRUE(std::regex_search(field(dump, "time"), std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC \(\d+\)$)")))
      << field(dump, "time");
  if (crash.faultAddressKnown) {
    std::smatch announced;
    ASSERT_TRUE(std::regex_search(run.output, announced, std::regex("fault (0x[0-9a-f]+)"))) << run.output;
    EXPECT_EQ(field(dump, "address"), announced[1].str());
  }
  const size_t backtrace = dump.find("\nbacktrace:\n");
  const size_t maps = dump.find("\nmaps:\n");
  ASSERT_NE(backtrace, std::string::npos);
  ASSERT_NE(maps, std::string::npos);
  EXPECT_NE(dump.substr(backtrace, maps - backtrace).find("[0x"), std::string::npos) << "no frame in the backtrace";
  EXPECT_TRUE(std::regex_search(dump.substr(maps), std::regex(R"(\n[0-9a-f]+-[0-9a-f]+ [r-][w-][x-][ps] )")))
      << "no memory map line";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CrashHandlerTest,
    ::testing::Values(Crash{"segv", SIGSEGV, "SIGSEGV", true}, Crash{"bus", SIGBUS, "SIGBUS", true},
                      Crash{"ill", SIGILL, "SIGILL", false}, Crash{"fpe", SIGFPE, "SIGFPE", false},
                      Crash{"abort", SIGABRT, "SIGABRT", false},
                      // Only runnable on the alternate stack.
                      Crash{"stack", SIGSEGV, "SIGSEGV", false},
                      Crash{"thread", SIGSEGV, "SIGSEGV", true},
                      // Each thread needs an alternate stack of its own.
                      Crash{"queue-stack", SIGSEGV, "SIGSEGV", false},
                      Crash{"pool-stack", SIGSEGV, "SIGSEGV", false}),
    [](const ::testing::TestParamInfo<Crash> &info) {
      std::string name = info.param.mode;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(CrashHandlerInstall, RefusesAFolderItCannotHave) {
  vumo::test::TempDir temp("vumo-crash-test");
  std::ofstream(temp.path() + "/plain-file") << "x";
  EXPECT_FALSE(vumo::crash::installCrashHandler(""));
  EXPECT_FALSE(vumo::crash::installCrashHandler(temp.path() + "/plain-file/dumps"));
}

}  // namespace
