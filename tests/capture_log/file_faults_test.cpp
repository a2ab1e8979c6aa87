// The log's files under faults of the machine: a full disk, a short write, a file or folder removed
// while logging. What survives is read back as a customer would, through vumo-logcat.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "screencapture/log/LogHolder.h"
#include "screencapture/log/line_formatter.h"
#include "screencapture/log/rotating_scrambled_file_sink.h"
#include "screencapture/log/scrambler.h"
#include "support/log_files.h"
#include "vumo_test/child_process.h"
#include "vumo_test/temp_dir.h"

namespace vumo::log {
namespace {

using log_test::log_file;
using log_test::write_record;

constexpr char kHeader[] = "HEADER";

// Files may not grow past the limit while it stands: writes fail as on a full disk, a write that
// crosses it is cut short. The kernel's own check, so the log meets a real failing write.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

std::unique_ptr<rotating_scrambled_file_sink> open_sink(const std::string &folder) {
  auto sink = std::make_unique<rotating_scrambled_file_sink>(
      folder + "/vumoscreencaplog.txt", kMaxLogFileSize, kMaxLogFiles, std::string(default_scramble_key()));
  sink->set_formatter(std::make_unique<line_formatter>(0));
  sink->set_header(kHeader);
  return sink;
}

// Logs the records and says how many the sink took without failing.
int write_records(rotating_scrambled_file_sink &sink, const std::string &prefix, int count,
                  const std::string &filler = "") {
  int written = 0;
  for (int i = 0; i < count; ++i) {
    try {
      write_record(sink, prefix + std::to_string(i) + filler);
      ++written;
    } catch (const spdlog::spdlog_ex &) {
    }
  }
  return written;
}

std::vector<std::string> numbered(const std::string &prefix, int count) {
  std::vector<std::string> messages;
  for (int i = 0; i < count; ++i) {
    messages.push_back(prefix + std::to_string(i));
  }
  return messages;
}

std::vector<std::string> logcat_messages(const std::string &folder) {
  const auto result = vumo::test::runChild({VUMO_LOGCAT, {folder}});
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  return log_test::messages_of(result.out);
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string> &second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(LogFileFaults, OnAFullDiskNothingRotatesAndTheRecordsBeforeTheFailureStay) {
  const vumo::test::TempDir dir;
  auto sink = open_sink(dir.path());
  ASSERT_EQ(write_records(*sink, "before ", 2000), 2000);
  {
    const FileSizeLimit full(0);
    // Failed lines worth more than every file the log keeps.
    const int failing = static_cast<int>(kMaxLogFiles * kMaxLogFileSize / 4000) + 10;
    EXPECT_EQ(write_records(*sink, "lost ", failing, std::string(4000, 'x')), 0);
  }
  ASSERT_EQ(write_records(*sink, "after ", 10), 10);
  EXPECT_EQ(logcat_messages(dir.path()), joined(numbered("before ", 2000), numbered("after ", 10)));
  EXPECT_FALSE(log_test::exists(log_file(dir.path(), 2))) << "no rotation";
}

TEST(LogFileFaults, AWriteCutShortLeavesNoPartOfItsLine) {
  const vumo::test::TempDir dir;
  auto sink = open_sink(dir.path());
  ASSERT_EQ(write_records(*sink, "before ", 100), 100);
  {
    const FileSizeLimit almost_full(std::filesystem::file_size(log_file(dir.path(), 1)) + 25);
    EXPECT_EQ(write_records(*sink, "cut short ", 2), 0);
  }
  ASSERT_EQ(write_records(*sink, "after ", 3), 3);
  EXPECT_EQ(logcat_messages(dir.path()), joined(numbered("before ", 100), numbered("after ", 3)));
}

TEST(LogFileFaults, AFileOrFolderTakenAwayWhileLoggingIsMadeAgainWithinASecond) {
  struct Case {
    const char *what;
    std::function<void(const std::string &folder)> take_away;
    bool before_kept;  // the records before the fault can still be read where they went
  };
  const Case cases[] = {
      {"the file unlinked", [](const std::string &folder) { std::filesystem::remove(log_file(folder, 1)); }, false},
      {"the folder removed", [](const std::string &folder) { std::filesystem::remove_all(folder); }, false},
      {"the folder moved away",
       [](const std::string &folder) { std::filesystem::rename(folder, folder + ".old"); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const vumo::test::TempDir dir;
    const std::string folder = dir.file("logs");
    auto sink = open_sink(folder);
    ASSERT_EQ(write_records(*sink, "before ", 50), 50);
    c.take_away(folder);
    // Lines go on, as they would from a busy host, until the log is back.
    int meanwhile = 0;
    ASSERT_TRUE(log_test::wait_until(
        [&] {
          write_record(*sink, "meanwhile " + std::to_string(meanwhile++));
          return log_test::exists(log_file(folder, 1));
        },
        std::chrono::seconds(20)));
    ASSERT_EQ(write_records(*sink, "after ", 10), 10);
    const std::vector<std::string> now = logcat_messages(folder);
    ASSERT_EQ(now.size(), 12u) << "the header, the line that noticed, then the rest";
    EXPECT_EQ(now[0], kHeader);
    EXPECT_EQ(now[1], "meanwhile " + std::to_string(meanwhile - 1));
    EXPECT_EQ(std::vector<std::string>(now.begin() + 2, now.end()), numbered("after ", 10));
    if (c.before_kept) {
      const std::vector<std::string> moved = logcat_messages(folder + ".old");
      EXPECT_EQ(std::vector<std::string>(moved.begin(), moved.begin() + 50), numbered("before ", 50));
      EXPECT_EQ(moved.size(), 50u + meanwhile - 1);
    }
  }
}

}  // namespace
}  // namespace vumo::log
