// The log file other components read: its name, its line format, whole lines under load.
#include "appdc_fixture.h"

#include <cstdio>
#include <optional>
#include <regex>
#include <set>

namespace vumo::appdc::test {
namespace {

struct LogLine {
  std::string level;
  std::string message;
};

// "YYYY-MM-DD HH:MM:SS.mmm <level> <message>"; the regex sees only the short stamp, since
// libstdc++'s regex recurses per character.
std::optional<LogLine> parseLogLine(const std::string &line) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  if (line.size() < 24 || !std::regex_match(line.substr(0, 24), stamp)) return std::nullopt;
  const size_t space = line.find(' ', 24);
  if (space == std::string::npos) return std::nullopt;
  LogLine parsed{line.substr(24, space - 24), line.substr(space + 1)};
  if (parsed.level != "notice" && parsed.level != "warn" && parsed.level != "error") return std::nullopt;
  return parsed;
}

using LogTest = AppDCTest;

TEST_F(LogTest, EachCallIsOneStampedLineInTheFolderItCreates) {
  const std::string folder = temp.file("deeper/log/folder");
  vumo_appdc_logger_set_folder(folder.c_str(), 0);
  EXPECT_EQ(vumo_appdc_logger_notice("[Entry][bool VumoUpgradeEntry::initialize()] first\n"), 0);
  EXPECT_EQ(vumo_appdc_logger_warn("second"), 0);
  EXPECT_EQ(vumo_appdc_logger_error("third\r\n"), 0);
  EXPECT_EQ(vumo_appdc_logger_notice(""), 0);

  const std::vector<std::string> lines = readLines(folder + "/vumo_appdc.log");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"notice", "[Entry][bool VumoUpgradeEntry::initialize()] first"},
      {"warn", "second"},
      {"error", "third"},
      {"notice", ""},
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto parsed = parseLogLine(lines[i]);
    ASSERT_TRUE(parsed) << lines[i];
    EXPECT_EQ(parsed->level, expected[i].first);
    EXPECT_EQ(parsed->message, expected[i].second);
  }
}

TEST_F(LogTest, AValueHoldingANewlineCannotForgeALine) {
  const std::string folder = temp.file("log");
  vumo_appdc_logger_set_folder(folder.c_str(), 0);
  // What the updater's bridge sends for a command-line value or a window title holding line breaks.
  const std::string forged = "2024-01-01 00:00:00.000 error FORGED LINE";
  EXPECT_EQ(vumo_appdc_logger_notice(("[Entry][f] -app_name innocent\n" + forged + "\r\x1b[2J\n").c_str()), 0);

  const std::vector<std::string> lines = readLines(folder + "/vumo_appdc.log");
  ASSERT_EQ(lines.size(), 1u);
  const auto parsed = parseLogLine(lines[0]);
  ASSERT_TRUE(parsed) << lines[0];
  EXPECT_EQ(parsed->level, "notice");
  // The trailing newline is the line's own end; the others are written escaped.
  EXPECT_EQ(parsed->message, "[Entry][f] -app_name innocent\\n" + forged + "\\r\\x1b[2J");
}

TEST_F(LogTest, ConcurrentWritersNeverTearOrLoseALine) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 300;
  // Long lines, as the updater's can be, make a torn write likely if writes were split.
  const std::string padding(4000, 'x');
  using Writer = int (*)(const char *);
  const Writer writers[] = {&vumo_appdc_logger_notice, &vumo_appdc_logger_warn, &vumo_appdc_logger_error};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < kLinesEach; ++n) {
        const std::string line = "writer " + std::to_string(t) + " line " + std::to_string(n) + " " + padding;
        writers[n % 3](line.c_str());
      }
    });
  }
  for (std::thread &thread : threads) thread.join();

  const char *levels[] = {"notice", "warn", "error"};
  std::set<std::pair<int, int>> seen;
  for (const std::string &line : readLines(logFile())) {
    const auto parsed = parseLogLine(line);
    ASSERT_TRUE(parsed) << line.substr(0, 80);
    if (parsed->message.rfind("writer ", 0) != 0) continue;
    int t = -1, n = -1, consumed = 0;
    ASSERT_EQ(std::sscanf(parsed->message.c_str(), "writer %d line %d %n", &t, &n, &consumed), 2);
    EXPECT_EQ(parsed->message.substr(static_cast<size_t>(consumed)), padding) << parsed->message.substr(0, 80);
    EXPECT_EQ(parsed->level, levels[n % 3]);
    EXPECT_TRUE(seen.emplace(t, n).second) << "duplicate " << t << "/" << n;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLinesEach));
}

}  // namespace
}  // namespace vumo::appdc::test
