#include "screencapture/log/printf_message.h"

#include <cstdarg>
#include <gtest/gtest.h>
#include <string>

namespace vumo::log {
namespace {

std::string __attribute__((format(printf, 1, 2))) formatted(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const printf_message message(format, args);
  va_end(args);
  return std::string(message.view());
}

TEST(PrintfMessageTest, PrintsExactlyTheTextAroundTheInlineBufferSize) {
  for (const std::size_t size : {0u, 1u, 510u, 511u, 512u, 513u, 100000u}) {
    const std::string text(size, 'a');
    EXPECT_EQ(formatted("%s", text.c_str()), text) << size << " bytes";
    EXPECT_EQ(formatted("<%s|%d>", text.c_str(), 42), "<" + text + "|42>") << size << " bytes";
  }
}

TEST(PrintfMessageTest, AnUnprintableFormatGivesTheFormatAndTheErrorMark) {
  // Not a character in any locale: wide-to-multibyte conversion fails.
  const wchar_t unconvertible[] = {static_cast<wchar_t>(0x7fffffff), 0};
  EXPECT_EQ(formatted("bad %ls", unconvertible), "bad %ls(vsnprintf error)");

  const std::string long_format = std::string(600, 'f') + "%ls";
  EXPECT_EQ(formatted(long_format.c_str(), unconvertible), long_format + "(vsnprintf error)");

  const char *no_format = nullptr;
  EXPECT_EQ(formatted(no_format), "(vsnprintf error)");
}

}  // namespace
}  // namespace vumo::log
