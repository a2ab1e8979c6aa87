#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "screencapture/log/LogHolder.h"
#include "screencapture/log/line_formatter.h"
#include "screencapture/log/log_record.h"
#include "screencapture/log/rotating_scrambled_file_sink.h"
#include "screencapture/log/scrambler.h"
#include "support/log_files.h"
#include "vumo_test/temp_dir.h"

namespace vumo::log {
namespace {

using log_test::decoded_lines;
using log_test::exists;
using log_test::log_file;
using log_test::read_bytes;
using log_test::write_bytes;
using log_test::write_record;

constexpr char kHeader[] = "HEADER *** SDK Version: 6.28.0.35963";

std::size_t line_size(const std::string &message) {
  vumo::test::TempDir scratch;
  {
    rotating_scrambled_file_sink sink(scratch.file("x.txt"), kMaxLogFileSize, kMaxLogFiles, "k");
    sink.set_formatter(std::make_unique<line_formatter>(0));
    write_record(sink, message);
  }
  return read_bytes(scratch.file("x1.txt")).size();
}

// Drives the sink directly, on this thread, with records whose formatted length is known.
class RotationTest : public testing::Test {
 protected:
  std::unique_ptr<rotating_scrambled_file_sink> open_sink() {
    auto sink = std::make_unique<rotating_scrambled_file_sink>(
        dir_.file("vumoscreencaplog.txt"), kMaxLogFileSize, kMaxLogFiles,
        std::string(default_scramble_key()));
    sink->set_formatter(std::make_unique<line_formatter>(0));
    sink->set_header(kHeader);
    return sink;
  }

  // Fills the current file to max - room bytes with lines that are not the log's.
  void fill_current_file(std::size_t room, char mark) {
    std::string filler(kMaxLogFileSize - room, mark);
    for (std::size_t i = 99; i < filler.size(); i += 100) {
      filler[i] = '\n';
    }
    write_bytes(log_file(dir_.path(), 1), filler);
  }

  std::string file(int index) const { return log_file(dir_.path(), index); }

  vumo::test::TempDir dir_;
};

TEST_F(RotationTest, ALineThatReachesTheLimitStaysAndOneThatPassesItRotates) {
  const std::size_t size = line_size("line");
  fill_current_file(size, 'o');
  auto sink = open_sink();

  write_record(*sink, "line");
  EXPECT_EQ(read_bytes(file(1)).size(), kMaxLogFileSize) << "exactly at the limit: no rotation";
  EXPECT_FALSE(exists(file(2)));

  write_record(*sink, "line");
  const std::string previous = read_bytes(file(2));
  EXPECT_EQ(previous.size(), kMaxLogFileSize);
  EXPECT_EQ(previous.front(), 'o');

  const std::vector<std::string> lines = decoded_lines(file(1));
  ASSERT_EQ(lines.size(), 2u);
  // The header carries the moment and thread of writing, and the triggering record's elapsed time.
  std::smatch header;
  ASSERT_TRUE(std::regex_search(lines[0], header,
                                std::regex(R"(^(\[\d{4} \d\d:\d\d:\d\d\.\d{3}\])\[0\]\[I\]\[:(\d+)\]\[:\]:)")))
      << lines[0];
  EXPECT_NE(header[1].str(), lines[1].substr(0, 19));
  EXPECT_EQ(std::stol(header[2].str()), static_cast<long>(::gettid()));
  EXPECT_EQ(log_test::message_of(lines[0]), kHeader);
  EXPECT_EQ(log_test::message_of(lines[1]), "line");
  EXPECT_EQ(read_bytes(file(1)).size(), lines[0].size() + 1 + size);
}

TEST_F(RotationTest, EachRotationShiftsTheFilesAndDropsTheOldest) {
  struct chain_case {
    bool second;
    bool third;
  };
  for (const chain_case c : {chain_case{false, false}, {true, false}, {true, true}}) {
    SCOPED_TRACE(testing::Message() << "with file 2: " << c.second << ", file 3: " << c.third);
    std::remove(file(2).c_str());
    std::remove(file(3).c_str());
    fill_current_file(1, '1');
    if (c.second) {
      write_bytes(file(2), "two\n");
    }
    if (c.third) {
      write_bytes(file(3), "three\n");
    }
    const std::string first = read_bytes(file(1));
    {
      auto sink = open_sink();
      write_record(*sink, "after");
    }
    EXPECT_EQ(read_bytes(file(2)), first);
    if (c.second) {
      EXPECT_EQ(read_bytes(file(3)), "two\n");
    } else {
      EXPECT_FALSE(exists(file(3)));
    }
    EXPECT_FALSE(exists(log_file(dir_.path(), 4)));
    const std::vector<std::string> lines = decoded_lines(file(1));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(log_test::message_of(lines[0]), kHeader);
    EXPECT_EQ(log_test::message_of(lines[1]), "after");
  }
}

TEST_F(RotationTest, AFailedRenameIsReportedInTheHeaderAndLoggingGoesOn) {
  // A directory with something in it cannot be removed or replaced by a file.
  ASSERT_EQ(::mkdir(file(3).c_str(), 0755), 0);
  write_bytes(file(3) + "/keep", "x");
  write_bytes(file(2), "two\n");
  fill_current_file(1, '1');
  {
    auto sink = open_sink();
    write_record(*sink, "after the failure");
    write_record(*sink, "and on");
  }
  const std::vector<std::string> lines = decoded_lines(file(1));
  ASSERT_EQ(lines.size(), 3u);
  std::smatch match;
  const std::string header = log_test::message_of(lines[0]);
  ASSERT_TRUE(std::regex_match(header, match, std::regex(R"((.*)\{rename_error:(\d+)\})")))
      << header;
  EXPECT_EQ(match[1].str(), kHeader);
  EXPECT_NE(std::stoi(match[2].str()), 0);
  EXPECT_EQ(log_test::message_of(lines[1]), "after the failure");
  EXPECT_EQ(log_test::message_of(lines[2]), "and on");
  // The file that could not move keeps its lines instead of being replaced by the emptied one.
  EXPECT_EQ(read_bytes(file(2)), "two\n");
  EXPECT_TRUE(exists(file(3) + "/keep"));
}

}  // namespace
}  // namespace vumo::log
