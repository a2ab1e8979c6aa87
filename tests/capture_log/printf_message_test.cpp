#include "screencapture/log/printf_message.h"

#include <cstdarg>
#include <cstdio>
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

std::string __attribute__((format(printf, 1, 2))) by_vsnprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char text[256];
  const int size = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return std::string(text, static_cast<std::size_t>(size));
}

TEST(PrintfMessageTest, PlainAndOtherFormatsPrintAsVsnprintfDoes) {
  // Plain conversions take the fast path, the others vsnprintf; both must give glibc's text.
  const char *volatile no_text = nullptr;  // hidden from the format checker
  const struct {
    std::string ours;
    std::string glibc;
  } cases[] = {
      {formatted("plain text"), by_vsnprintf("plain text")},
      {formatted("%d %i %u", -2147483647 - 1, 7, 4294967295u), by_vsnprintf("%d %i %u", -2147483647 - 1, 7, 4294967295u)},
      {formatted("%ld|%lld|%lu|%llu", -5L, -9223372036854775807LL - 1, 6UL, 18446744073709551615ULL),
       by_vsnprintf("%ld|%lld|%lu|%llu", -5L, -9223372036854775807LL - 1, 6UL, 18446744073709551615ULL)},
      {formatted("100%% of %s at %s", "it", no_text), by_vsnprintf("100%% of %s at %s", "it", no_text)},
      {formatted("%5d|%-3s|%.2f|%x|%p", 42, "a", 1.5, 255u, static_cast<void *>(nullptr)),
       by_vsnprintf("%5d|%-3s|%.2f|%x|%p", 42, "a", 1.5, 255u, static_cast<void *>(nullptr))},
      {formatted("%s then %08.3f", "plain", 2.25), by_vsnprintf("%s then %08.3f", "plain", 2.25)},
      {formatted("%c%hd%zu", 'c', static_cast<short>(-3), static_cast<std::size_t>(9)),
       by_vsnprintf("%c%hd%zu", 'c', static_cast<short>(-3), static_cast<std::size_t>(9))},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.ours, c.glibc);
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
