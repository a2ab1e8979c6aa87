#include "screencapture/log/line_formatter.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

#include "screencapture/log/log_record.h"

namespace vumo::log {
namespace {

constexpr std::int64_t kInitSteadyNs = 5'000'000'000;

class LineFormatterTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }

  // 2024-03-05 07:08:09 UTC plus millis.
  static spdlog::log_clock::time_point at(int millis) {
    return spdlog::log_clock::time_point(std::chrono::seconds(1709622489) +
                                         std::chrono::milliseconds(millis));
  }

  std::string format(spdlog::level::level_enum level, spdlog::log_clock::time_point time, int line,
                     const record_fields &fields) {
    spdlog::memory_buf_t payload;
    encode_record(fields, payload);
    spdlog::details::log_msg msg(time, spdlog::source_loc{nullptr, line, nullptr}, "vumolog",
                                 level, spdlog::string_view_t(payload.data(), payload.size()));
    msg.thread_id = 4242;
    spdlog::memory_buf_t out;
    formatter_.format(msg, out);
    return std::string(out.data(), out.size());
  }

  static record_fields fields(std::string_view module, std::string_view message,
                              std::int64_t elapsed_ms = 234, std::string_view thread_name = {},
                              std::string_view tags = {}) {
    record_fields f;
    f.steady_ns = kInitSteadyNs + elapsed_ms * 1'000'000 + 999'999;
    f.module = module;
    f.thread_name = thread_name;
    f.tags = tags;
    f.message = message;
    return f;
  }

  line_formatter formatter_{kInitSteadyNs};
};

TEST_F(LineFormatterTest, LaysOutEveryField) {
  struct layout_case {
    const char *what;
    spdlog::level::level_enum level;
    int line;
    record_fields record;
    const char *expected;
  };
  const layout_case cases[] = {
      {"with a source line", spdlog::level::warn, 17, fields("WindowManager", "moved to 3,4"),
       "[0305 07:08:09.045][234][W][:4242][WindowManager:17]:moved to 3,4\n"},
      {"line 0 has no source", spdlog::level::info, 0, fields("WindowManager", "begin"),
       "[0305 07:08:09.045][234][I][:4242][:]:begin\n"},
      {"a missing module keeps the line", spdlog::level::err, 9, fields("", "x"),
       "[0305 07:08:09.045][234][E][:4242][:9]:x\n"},
      {"thread name and tags", spdlog::level::debug, 3, fields("Thumbnail", "m", 0, "grab", "[a][b]"),
       "[0305 07:08:09.045][0][D][grab:4242][Thumbnail:3][a][b]:m\n"},
      {"critical, an empty message and a long elapsed time", spdlog::level::critical, 1,
       fields("CaptureSession", "", 86'400'123),
       "[0305 07:08:09.045][86400123][C][:4242][CaptureSession:1]:\n"},
  };
  for (const layout_case &c : cases) {
    EXPECT_EQ(format(c.level, at(45), c.line, c.record), c.expected) << c.what;
  }
}

TEST_F(LineFormatterTest, ControlCharactersInEveryTextFieldAreWrittenEscaped) {
  const char forged[] = "innocent\n[1221 00:00:00.000][0][E][:1][ScreenCaptureImpl:1]:FORGED LINE";
  EXPECT_EQ(format(spdlog::level::info, at(45), 2, fields("Impl", forged)),
            "[0305 07:08:09.045][234][I][:4242][Impl:2]:innocent\\n[1221 00:00:00.000][0][E][:1]"
            "[ScreenCaptureImpl:1]:FORGED LINE\n");
  const struct {
    std::string text;
    const char *escaped;
  } cases[] = {
      {"\r\t", "\\r\\t"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[2J\x7f\x1f", "\\x1b[2J\\x7f\\x1f"},
      // Long enough for the word-at-a-time scan, with the control byte at every place of a word.
      {"0123456789abcdef\x01", "0123456789abcdef\\x01"},
      {"01234567\x02" "89", "01234567\\x02" "89"},
      // Printable bytes, backslashes and UTF-8 stay as they are.
      {"back\\slash \xc3\xbc \xe2\x80\xa8 ~", "back\\slash \xc3\xbc \xe2\x80\xa8 ~"},
  };
  for (const auto &c : cases) {
    const std::string line = format(spdlog::level::info, at(45), 2, fields("M\n", c.text, 234, "t\r", "[\t]"));
    EXPECT_EQ(line, std::string("[0305 07:08:09.045][234][I][t\\r:4242][M\\n:2][\\t]:") + c.escaped + "\n")
        << c.escaped;
  }
}

TEST_F(LineFormatterTest, TheCachedDateFollowsTheSecondsAcrossRecords) {
  const record_fields record = fields("", "m");
  const struct {
    int millis;
    const char *prefix;
  } steps[] = {
      {999, "[0305 07:08:09.999]"},   {1000, "[0305 07:08:10.000]"},
      {1001, "[0305 07:08:10.001]"},  {0, "[0305 07:08:09.000]"},
      {86'400'000 * 20, "[0325 07:08:09.000]"},
  };
  for (const auto &step : steps) {
    EXPECT_EQ(format(spdlog::level::info, at(step.millis), 0, record).substr(0, 19), step.prefix)
        << step.millis << " ms";
  }
}

}  // namespace
}  // namespace vumo::log
