#include "screencapture/log/printf_message.h"

#include <cstdarg>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>

namespace vumo::log {
namespace {

std::string __attribute__((format(printf, 1, 2))) formatted(const char *format, ...) {
  va_list args;
  va_start(args, format);
  fmt::basic_memory_buffer<char, 512> message;
  append_printf(message, format, args);
  va_end(args);
  return std::string(message.data(), message.size());
}

TEST(PrintfMessageTest, PrintsExactlyTheTextAroundTheInlineBufferSize) {
  // Behind text already in the buffer, as the logger prints after the record's head.
  for (const std::size_t size : {0u, 400u, 512u, 5000u}) {
    const std::string text(size, 'b');
    fmt::basic_memory_buffer<char, 512> buffer;
    buffer.append(std::string_view("head:"));
    const std::string expected = "head:" + text;
    auto print = [&buffer](const char *format, ...) {
      va_list args;
      va_start(args, format);
      append_printf(buffer, format, args);
      va_end(args);
    };
    print("%s", text.c_str());
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), expected) << size << " bytes";
  }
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
