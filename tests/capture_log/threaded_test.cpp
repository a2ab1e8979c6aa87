#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "screencapture/log/LogFacility.h"
#include "screencapture/log/LogPrint.h"
#include "support/log_files.h"
#include "support/print.h"
#include "vumo_test/temp_dir.h"

namespace vumo::log {
namespace {

using log_test::print;

constexpr int kWriters = 8;
constexpr int kLinesPerWriter = 25000;

// Every line of the folder must have the log's layout; returns, per writer, the sequence numbers
// in the order they were written.
std::map<int, std::vector<int>> sequences_in(const std::string &folder) {
  static const std::regex line(
      R"(\[\d{4} \d\d:\d\d:\d\d\.\d{3}\]\[\d+\]\[[DIWEC]\]\[:\d+\]\[(ScreenCapture:\d+|:)\]:(.*))");
  static const std::regex record(R"(w(\d+) n(\d+) -+)");
  std::map<int, std::vector<int>> sequences;
  for (const std::string &text : log_test::decoded_log(folder)) {
    std::smatch parts;
    if (!std::regex_match(text, parts, line)) {
      ADD_FAILURE() << "not a whole line: " << text.substr(0, 200);
      continue;
    }
    const std::string message = parts[2].str();
    std::smatch fields;
    if (std::regex_match(message, fields, record)) {
      sequences[std::stoi(fields[1].str())].push_back(std::stoi(fields[2].str()));
    }
  }
  return sequences;
}

TEST(LogThreadedTest, ConcurrentWritersAcrossReinitialisationsLoseAndInterleaveNothing) {
  vumo::test::TempDir dir;
  const std::string first = dir.file("first");
  const std::string second = dir.file("second");
  {
    LogFacility facility;
    facility.SetLevel(kLogNotice);
    facility.SetLogFolder(first.c_str());
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&facility, &first, &second, w] {
        for (int n = 0; n < kLinesPerWriter; ++n) {
          // Writer 0 moves the log while the others keep writing: to another folder and back.
          if (w == 0 && n == kLinesPerWriter / 3) {
            facility.SetLogFolder(second.c_str());
          } else if (w == 0 && n == 2 * kLinesPerWriter / 3) {
            facility.SetLogFolder(first.c_str());
          }
          print(facility, kLogNotice, log_module::kScreenCapture, 100 + w, "w%d n%d ----", w, n);
        }
      });
    }
    for (std::thread &writer : writers) {
      writer.join();
    }
  }

  std::map<int, int> count;
  for (const std::string &folder : {first, second}) {
    SCOPED_TRACE(folder);
    for (const auto &[writer, numbers] : sequences_in(folder)) {
      for (std::size_t i = 1; i < numbers.size(); ++i) {
        ASSERT_LT(numbers[i - 1], numbers[i]) << "writer " << writer << " out of order";
      }
      count[writer] += static_cast<int>(numbers.size());
    }
  }
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(count[w], kLinesPerWriter) << "writer " << w;
  }
  EXPECT_TRUE(log_test::exists(log_test::log_file(first, 2))) << "the first folder rotated";
}

}  // namespace
}  // namespace vumo::log
