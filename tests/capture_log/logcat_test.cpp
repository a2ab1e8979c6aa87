#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "screencapture/log/LogFacility.h"
#include "screencapture/log/LogHolder.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/log/logger.h"
#include "screencapture/log/rotating_scrambled_file_sink.h"
#include "screencapture/log/scrambler.h"
#include "support/log_files.h"
#include "support/print.h"
#include "vumo_test/child_process.h"
#include "vumo_test/temp_dir.h"

namespace vumo::log {
namespace {

using log_test::log_file;
using log_test::message_of;
using log_test::messages_of;
using log_test::print;
using vumo::test::runChild;

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) {
    text += line + "\n";
  }
  return text;
}

void write_scrambled(const std::string &path, const std::vector<std::string> &lines) {
  std::string bytes = joined(lines);
  scrambler(std::string(default_scramble_key())).apply_to_line(bytes.data(), bytes.size());
  log_test::write_bytes(path, bytes);
}

class LogcatTest : public testing::Test {
 protected:
  // Files 3 and 2 written by hand, file 1 by the library: a log as a customer would send it.
  void write_customer_log() {
    write_scrambled(log_file(dir_.path(), 3),
                    {"[0101 10:00:00.000][1][I][:7][CaptureSession:1]:oldest"});
    write_scrambled(log_file(dir_.path(), 2),
                    {"[0101 10:00:01.000][2][W][:7][WindowManager:2]:older"});
    LogFacility facility;
    facility.SetLevel(kLogDebug);
    facility.SetLogFolder(dir_.path().c_str());
    print(facility, kLogNotice, log_module::kCaptureSession, 10, "session %d", 1);
    print(facility, kLogError, log_module::kWindowManager, 11, "two\nlines");
    print(facility, kLogDebug, log_module::kCaptureSession, 12, "debug");
  }

  vumo::test::TempDir dir_;
};

TEST_F(LogcatTest, PrintsAFolderOldestFirstInPlainText) {
  write_customer_log();
  const auto result = runChild({VUMO_LOGCAT, {dir_.path()}});
  ASSERT_EQ(result.exitCode(), 0) << result.err;
  const std::vector<std::string> messages = messages_of(result.out);
  ASSERT_EQ(messages.size(), 7u) << result.out;
  EXPECT_EQ(messages[0], "oldest");
  EXPECT_EQ(messages[1], "older");
  EXPECT_EQ(messages[4], "session 1");
  // One record, one line: the newline inside the message is written escaped.
  EXPECT_EQ(messages[5], "two\\nlines");
  EXPECT_EQ(messages[6], "debug");
  // Byte for byte what the library wrote, unscrambled.
  std::vector<std::string> expected = log_test::decoded_log(dir_.path());
  EXPECT_EQ(result.out, joined(expected));
}

TEST_F(LogcatTest, ShowsRawControlCharactersOfOlderFilesEscaped) {
  write_scrambled(log_file(dir_.path(), 1),
                  {"[0101 10:00:00.000][1][I][:7][CaptureSession:1]:bell\a, \x1b[31mred\r and tab\t"});
  const auto result = runChild({VUMO_LOGCAT, {dir_.path()}});
  ASSERT_EQ(result.exitCode(), 0) << result.err;
  EXPECT_EQ(messages_of(result.out), std::vector<std::string>{"bell\\x07, \\x1b[31mred\\r and tab\\t"});
}

TEST_F(LogcatTest, FiltersByModuleAndLevel) {
  write_customer_log();
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> messages;
  } cases[] = {
      {{"--module", "CaptureSession"}, {"oldest", "session 1", "debug"}},
      {{"-m", "WindowManager"}, {"older", "two\\nlines"}},
      {{"--level", "W"}, {"older", "two\\nlines"}},
      {{"-l", "error"}, {"two\\nlines"}},
      {{"--level", "info", "--module", "CaptureSession"}, {"oldest", "session 1"}},
  };
  for (const auto &c : cases) {
    vumo::test::ChildSpec logcat{VUMO_LOGCAT, c.options};
    logcat.args.push_back(dir_.path());
    const auto result = runChild(logcat);
    ASSERT_EQ(result.exitCode(), 0) << result.err;
    EXPECT_EQ(messages_of(result.out), c.messages) << c.options[0] << " " << c.options[1];
  }
}

TEST_F(LogcatTest, ReadsLogsOfAnotherKey) {
  {
    logger other(std::make_shared<rotating_scrambled_file_sink>(
        dir_.file("vumoscreencaplog.txt"), kMaxLogFileSize, kMaxLogFiles, "xyz"));
    other.write(level::info, "CaptureSession", 5, "under another key");
  }
  const auto with_key = runChild({VUMO_LOGCAT, {"--key", "xyz", dir_.path()}});
  ASSERT_EQ(with_key.exitCode(), 0) << with_key.err;
  EXPECT_EQ(messages_of(with_key.out).back(), "under another key");
  // Under the wrong key the file is noise: refused, not printed.
  const auto without = runChild({VUMO_LOGCAT, {dir_.path()}});
  EXPECT_EQ(without.exitCode(), 1);
  EXPECT_EQ(without.out, "");
  EXPECT_NE(without.err.find("does not read as a log under this key"), std::string::npos) << without.err;
  const auto wrong = runChild({VUMO_LOGCAT, {"--key", "abc", dir_.path()}});
  EXPECT_EQ(wrong.exitCode(), 1);
  EXPECT_EQ(wrong.out, "");
}

TEST_F(LogcatTest, PrintsTheHeaderOnceThoughEveryRotatedFileRepeatsIt) {
  {
    LogFacility facility;
    facility.SetLevel(kLogNotice);
    facility.SetLogFolder(dir_.path().c_str());
    print(facility, kLogNotice, log_module::kScreenCapture, 1, "%s", std::string(kMaxLogFileSize + 10, 'b').c_str());
    print(facility, kLogNotice, log_module::kScreenCapture, 2, "after rotating");
  }
  auto headers = [](const std::string &text) {
    size_t n = 0;
    for (auto at = text.find("vumolog headinfo"); at != std::string::npos; at = text.find("vumolog headinfo", at + 1)) {
      ++n;
    }
    return n;
  };
  ASSERT_GE(headers(joined(log_test::decoded_log(dir_.path()))), 2u) << "every file starts with the header";
  const auto result = runChild({VUMO_LOGCAT, {dir_.path()}});
  ASSERT_EQ(result.exitCode(), 0) << result.err;
  EXPECT_EQ(headers(result.out), 1u);
  EXPECT_NE(result.out.find(":after rotating\n"), std::string::npos);
}

TEST_F(LogcatTest, FollowsTheCurrentFileAcrossRotations) {
  LogFacility facility;
  facility.SetLevel(kLogNotice);
  facility.SetLogFolder(dir_.path().c_str());
  vumo::test::ChildSpec spec{VUMO_LOGCAT, {"-f", dir_.path()}};
  spec.captureOutput = spec.captureErrors = true;
  vumo::test::ChildProcess follower = vumo::test::ChildProcess::spawn(spec);
  auto shows = [&](const std::string &text) {
    return follower.readStdoutUntil(
        [&](const std::string &out) { return out.find(text) != std::string::npos; },
        std::chrono::seconds(60));
  };
  ASSERT_TRUE(shows("vumolog headinfo"));
  print(facility, kLogNotice, log_module::kScreenCapture, 1, "while following");
  ASSERT_TRUE(shows(":while following\n"));

  // A line past the size limit fills a file of its own and the next line rotates again, quicker
  // than the follower looks: it must still print the file in between.
  const std::string big(kMaxLogFileSize + 10, 'b');
  print(facility, kLogNotice, log_module::kScreenCapture, 2, "%s", big.c_str());
  print(facility, kLogNotice, log_module::kScreenCapture, 3, "after rotating");
  ASSERT_TRUE(shows(":after rotating\n"));
  EXPECT_NE(follower.out().find(":" + big + "\n"), std::string::npos);
  follower.stop();
}

TEST(LogcatUsageTest, ExplainsItselfAndFailsClearly) {
  vumo::test::TempDir empty;
  const struct {
    std::vector<std::string> args;
    int status;
    const char *output;
  } cases[] = {
      {{"--help"}, 0, "usage: vumo-logcat"},
      {{}, 2, "no log folder given"},
      {{"--level", "loud", empty.path()}, 2, "unknown level 'loud'"},
      {{"--bogus", empty.path()}, 2, "unknown option --bogus"},
      {{empty.path()}, 1, "no log files at"},
  };
  for (const auto &c : cases) {
    const auto result = runChild({VUMO_LOGCAT, c.args});
    EXPECT_EQ(result.exitCode(), c.status) << c.output;
    EXPECT_NE((result.out + result.err).find(c.output), std::string::npos)
        << result.out << result.err;
  }
}

}  // namespace
}  // namespace vumo::log
