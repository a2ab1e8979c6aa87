#include "screencapture/log/LogFacility.h"

#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include "screencapture/log/LogPrint.h"
#include "support/log_files.h"
#include "support/print.h"
#include "vumo_test/temp_dir.h"

namespace vumo::log {
namespace {

using log_test::decoded_lines;
using log_test::decoded_log;
using log_test::exists;
using log_test::log_file;
using log_test::message_of;
using log_test::print;

constexpr char kVersionLine[] = "*** SDK Version: 6.28.0.35963";

std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The messages of the folder's log after its first two lines ("begin" and "headinfo").
std::vector<std::string> messages_after_banner(const std::string &folder) {
  const std::vector<std::string> lines = decoded_log(folder);
  std::vector<std::string> messages;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    messages.push_back(message_of(lines[i]));
  }
  return messages;
}

TEST(LogFacilityTest, NothingIsWrittenBeforeAFolderAndALevelAreSet) {
  vumo::test::TempDir dir;
  const std::string folder = dir.file("logs");
  {
    LogFacility facility;
    print(facility, kLogError, log_module::kScreenCapture, 1, "before anything");
    facility.SetLevel(kLogDebug);
    facility.SetLogFolder(nullptr);
    facility.SetLogFolder("");
    print(facility, kLogError, log_module::kScreenCapture, 2, "level but no folder");
    EXPECT_FALSE(exists(folder));

    facility.SetLevel(0);
    facility.SetLogFolder(folder.c_str());
    for (int level = kLogError; level <= kLogDebug; ++level) {
      print(facility, level, log_module::kScreenCapture, 3, "folder at level 0");
    }
    facility.SetLevel(kLogNotice);
    print(facility, kLogNotice, log_module::kScreenCapture, 4, "both set");
  }
  EXPECT_EQ(messages_after_banner(folder), std::vector<std::string>{"both set"});
}

TEST(LogFacilityTest, TheLevelIsACeilingAndMapsToTheLoggerLevels) {
  const char *const letters[] = {"", "E", "W", "I", "D"};
  for (int current = 0; current <= 4; ++current) {
    SCOPED_TRACE(testing::Message() << "current level " << current);
    vumo::test::TempDir dir;
    {
      LogFacility facility;
      facility.SetLogFolder(dir.path().c_str());
      facility.SetLevel(current);
      for (int level : {-1, 0, 1, 2, 3, 4, 5, 100}) {
        print(facility, level, log_module::kWindowManager, 10, "level %d", level);
      }
    }
    std::set<std::string> expected;
    for (int level = 1; level <= current; ++level) {
      expected.insert(std::string(letters[level]) + " level " + std::to_string(level));
    }
    std::set<std::string> written;
    const std::vector<std::string> lines = decoded_log(dir.path());
    for (std::size_t i = 2; i < lines.size(); ++i) {
      written.insert(lines[i].substr(lines[i].find("][", 20) + 2, 1) + " " + message_of(lines[i]));
    }
    EXPECT_EQ(written, expected);
  }
}

TEST(LogFacilityTest, ANewLoggerStartsWithTheBeginAndHeadinfoLines) {
  vumo::test::TempDir dir;
  const std::int64_t before = steady_ms();
  {
    LogFacility facility;
    facility.SetLogFolder(dir.path().c_str());
  }
  const std::int64_t after = steady_ms();
  const std::vector<std::string> lines = decoded_lines(log_file(dir.path(), 1));
  ASSERT_EQ(lines.size(), 2u);
  const std::regex begin(
      R"(\[\d{4} [\d:.]{12}\]\[\d+\]\[I\]\[:\d+\]\[:\]:\*{18} vumolog begin \*{18} \(logger_init_steadytime = (\d+)\))");
  const std::regex headinfo(
      R"(\[\d{4} [\d:.]{12}\]\[\d+\]\[I\]\[:\d+\]\[:\]:\*{18} vumolog headinfo \*{18} \(logger_init_steadytime = (\d+)\):(.*))");
  std::smatch begin_match;
  std::smatch headinfo_match;
  ASSERT_TRUE(std::regex_match(lines[0], begin_match, begin)) << lines[0];
  ASSERT_TRUE(std::regex_match(lines[1], headinfo_match, headinfo)) << lines[1];
  const std::int64_t init_ms = std::stoll(begin_match[1].str());
  EXPECT_GE(init_ms, before);
  EXPECT_LE(init_ms, after);
  EXPECT_EQ(headinfo_match[1].str(), begin_match[1].str());
  EXPECT_EQ(headinfo_match[2].str(), kVersionLine);
}

TEST(LogFacilityTest, ARecordCarriesTimeThreadAndSource) {
  vumo::test::TempDir dir;
  long writer_id = 0;
  std::time_t before = std::time(nullptr);
  {
    LogFacility facility;
    facility.SetLogFolder(dir.path().c_str());
    facility.SetLevel(kLogNotice);
    std::thread writer([&] {
      writer_id = static_cast<long>(::gettid());
      print(facility, kLogNotice, log_module::kCaptureSession, 42, "%s %d", "hello", 7);
      print(facility, kLogNotice, log_module::kCaptureSession, 0, "no source");
      print(facility, kLogNotice, nullptr, 5, "no module");
    });
    writer.join();
  }
  // time() reads the coarse clock, which may lag the logger's by a tick: a record stamped just after a
  // second turned can still see `after` in the second before.
  const std::time_t after = std::time(nullptr) + 1;
  const std::vector<std::string> lines = decoded_lines(log_file(dir.path(), 1));
  ASSERT_EQ(lines.size(), 5u);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      lines[2], match,
      std::regex(R"(\[(\d{4} \d\d:\d\d:\d\d)\.\d{3}\]\[(\d+)\]\[I\]\[:(\d+)\]\[CaptureSession:42\]:hello 7)")))
      << lines[2];
  std::set<std::string> plausible;
  for (std::time_t t = before; t <= after; ++t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m%d %H:%M:%S", &local);
    plausible.insert(text);
  }
  EXPECT_EQ(plausible.count(match[1].str()), 1u) << match[1].str();
  EXPECT_EQ(std::stol(match[3].str()), writer_id);
  EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(\[[^\]]+\]\[\d+\]\[I\]\[:\d+\]\[:\]:no source)")))
      << lines[3];
  EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(\[[^\]]+\]\[\d+\]\[I\]\[:\d+\]\[:5\]:no module)")))
      << lines[4];
}

TEST(LogFacilityTest, MissingFoldersAreCreatedAndUnusableOnesKeepTheCurrentLog) {
  vumo::test::TempDir dir;
  const std::string current = dir.file("current");
  const std::string deep = dir.file("a/b");
  const std::string plain_file = dir.file("plain-file");
  const std::string below_file = dir.file("plain-file/sub");
  log_test::write_bytes(plain_file, "x");
  {
    LogFacility facility;
    facility.SetLevel(kLogNotice);
    facility.SetLogFolder(current.c_str());
    const struct {
      const char *what;
      const char *folder;
    } unusable[] = {
        {"null", nullptr},
        {"empty", ""},
        {"a regular file", plain_file.c_str()},
        {"below a regular file", below_file.c_str()},
    };
    for (const auto &c : unusable) {
      facility.SetLogFolder(c.folder);
      print(facility, kLogNotice, log_module::kScreenCapture, 1, "after %s", c.what);
    }
    EXPECT_FALSE(exists(below_file));
    facility.SetLogFolder(deep.c_str());
    print(facility, kLogNotice, log_module::kScreenCapture, 1, "deep");
  }
  EXPECT_EQ(messages_after_banner(current),
            (std::vector<std::string>{"after null", "after empty", "after a regular file",
                                      "after below a regular file"}));
  EXPECT_EQ(messages_after_banner(deep), std::vector<std::string>{"deep"});
}

TEST(LogFacilityTest, ReinitialisingWithTheSameFolderAppends) {
  vumo::test::TempDir dir;
  {
    LogFacility facility;
    facility.SetLevel(kLogNotice);
    facility.SetLogFolder(dir.path().c_str());
    print(facility, kLogNotice, log_module::kScreenCapture, 1, "first");
    facility.SetLogFolder((dir.path() + "/").c_str());
    print(facility, kLogNotice, log_module::kScreenCapture, 1, "second");
  }
  const std::vector<std::string> lines = decoded_lines(log_file(dir.path(), 1));
  ASSERT_EQ(lines.size(), 6u);
  const std::regex begin(R"(\*{18} vumolog begin .*)");
  const std::regex headinfo(R"(\*{18} vumolog headinfo .*)");
  EXPECT_TRUE(std::regex_match(message_of(lines[0]), begin));
  EXPECT_TRUE(std::regex_match(message_of(lines[1]), headinfo));
  EXPECT_EQ(message_of(lines[2]), "first");
  EXPECT_TRUE(std::regex_match(message_of(lines[3]), begin));
  EXPECT_TRUE(std::regex_match(message_of(lines[4]), headinfo));
  EXPECT_EQ(message_of(lines[5]), "second");
}

TEST(LogFacilityTest, BadAndHugeMessagesAreWrittenSafely) {
  vumo::test::TempDir dir;
  const std::string huge(6 * 1024 * 1024, 'h');
  const wchar_t unconvertible[] = {static_cast<wchar_t>(0x7fffffff), 0};
  const char *no_format = nullptr;
  {
    LogFacility facility;
    facility.SetLevel(kLogNotice);
    facility.SetLogFolder(dir.path().c_str());
    print(facility, kLogNotice, log_module::kThumbnail, 1, no_format);
    print(facility, kLogNotice, log_module::kThumbnail, 2, "wide %ls", unconvertible);
    print(facility, kLogNotice, log_module::kThumbnail, 3, "%s", huge.c_str());
    print(facility, kLogNotice, log_module::kThumbnail, 4, "after");
  }
  // The huge line alone passes the file limit: it and the next line each start a file.
  const std::string header = "****************** vumolog headinfo";
  const std::vector<std::string> lines = decoded_log(dir.path());
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(message_of(lines[2]), "(vsnprintf error)");
  EXPECT_EQ(message_of(lines[3]), "wide %ls(vsnprintf error)");
  EXPECT_EQ(message_of(lines[4]).substr(0, header.size()), header);
  EXPECT_TRUE(message_of(lines[5]) == huge) << "the huge message arrives whole";
  EXPECT_EQ(message_of(lines[6]).substr(0, header.size()), header);
  EXPECT_EQ(message_of(lines[7]), "after");
  EXPECT_EQ(decoded_lines(log_file(dir.path(), 1)).size(), 2u);
}

}  // namespace
}  // namespace vumo::log
