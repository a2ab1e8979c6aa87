#include "screencapture/log/logger.h"

#include <gtest/gtest.h>
#include <regex>
#include <thread>
#include <unistd.h>

#include "screencapture/log/LogHolder.h"
#include "screencapture/log/rotating_scrambled_file_sink.h"
#include "screencapture/log/scrambler.h"
#include "screencapture/log/thread_log_name.h"
#include "support/log_files.h"
#include "vumo_test/temp_dir.h"

namespace vumo::log {
namespace {

TEST(LoggerTest, LinesCarryTheRegisteredThreadNameAndTags) {
  vumo::test::TempDir dir;
  long writer_id = 0;
  {
    logger log(std::make_shared<rotating_scrambled_file_sink>(
                   dir.file("vumoscreencaplog.txt"), kMaxLogFileSize, kMaxLogFiles,
                   std::string(default_scramble_key())),
               current_thread_log_name);
    std::thread writer([&] {
      set_current_thread_log_name("grabber");
      writer_id = static_cast<long>(::gettid());
      log.write(level::warn, "Thumbnail", 3, "tagged", {"a", "b"});
    });
    writer.join();
  }
  const std::vector<std::string> lines =
      log_test::decoded_lines(log_test::log_file(dir.path(), 1));
  ASSERT_EQ(lines.size(), 2u);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[1], match,
                               std::regex(R"(\[[^\]]+\]\[\d+\]\[W\]\[grabber:(\d+)\]\[Thumbnail:3\]\[a\]\[b\]:tagged)")))
      << lines[1];
  EXPECT_EQ(std::stol(match[1].str()), writer_id);
}

}  // namespace
}  // namespace vumo::log
