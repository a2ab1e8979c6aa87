#include "screencapture/log/scrambler.h"

#include <gtest/gtest.h>
#include <string>

namespace vumo::log {
namespace {

struct scramble_case {
  const char *what;
  std::string line;
  std::string stored;
};

// Key "vmo": position 0 pairs with 'v' (0x76), 1 with 'm' (0x6d), 2 with 'o' (0x6f).
TEST(ScramblerTest, FollowsTheRuleByteByByte) {
  const scramble_case cases[] = {
      {"ordinary bytes are XORed with the key byte of their position", "abcd",
       std::string{'a' ^ 'v', 'b' ^ 'm', 'c' ^ 'o', 'd' ^ 'v'}},
      {"a byte equal to its key byte stays", "vmo", "vmo"},
      {"a byte whose XOR would be a newline stays", std::string{'v' ^ '\n', 'm' ^ '\n'},
       std::string{'v' ^ '\n', 'm' ^ '\n'}},
      {"newlines and NUL stay", std::string("\n\0", 2), std::string("\n\0", 2)},
      {"the key restarts after every newline", "ab\nab",
       std::string{'a' ^ 'v', 'b' ^ 'm', '\n', 'a' ^ 'v', 'b' ^ 'm'}},
  };
  const scrambler scramble("vmo");
  for (const scramble_case &c : cases) {
    std::string bytes = c.line;
    scramble.apply_to_line(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, c.stored) << c.what;
  }
}

TEST(ScramblerTest, IsItsOwnInverseAndNeverMakesNewlines) {
  const scrambler scramble("vmo");
  for (std::size_t offset = 0; offset < 3; ++offset) {
    std::string bytes(offset, 'x');
    for (int c = 0; c < 256; ++c) {
      bytes.push_back(static_cast<char>(c));
    }
    const std::string original = bytes;
    scramble.apply_to_line(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      EXPECT_EQ(bytes[i] == '\n', original[i] == '\n') << "byte " << i;
    }
    scramble.apply_to_line(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, original);
  }
}

TEST(ScramblerTest, PiecesGiveTheSameResultAsWholeLines) {
  const scrambler scramble("vmo");
  const std::string text = "[0101 00:00:00.000][1][I][:7][:]:first\nsecond line\nthird";
  std::string whole = text;
  scramble.apply_to_line(whole.data(), whole.size());
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    std::string pieces = text;
    std::size_t position = 0;
    scramble.apply(pieces.data(), cut, position);
    scramble.apply(pieces.data() + cut, pieces.size() - cut, position);
    EXPECT_EQ(pieces, whole) << "cut at " << cut;
  }
}

// The rule a byte at a time, as the files have always been written.
std::string scrambled_by_rule(std::string bytes, const std::string &key, std::size_t position) {
  for (char &c : bytes) {
    if (c == '\n') {
      position = 0;
      continue;
    }
    const char k = key[position++ % key.size()];
    const char mixed = static_cast<char>(c ^ k);
    if (c != '\0' && c != k && mixed != '\n') {
      c = mixed;
    }
  }
  return bytes;
}

TEST(ScramblerTest, LongLinesGiveTheBytesOfTheRuleAtEveryStartingPosition) {
  const std::string key = "SomeLongerKey";
  const scrambler scramble(key);
  std::string text;
  for (std::size_t i = 0; i < 9000; ++i) {
    text.push_back(static_cast<char>((i * 131 + i / 7) % 256));
  }
  text[4100] = '\n';  // past the first chunk
  for (std::size_t position = 0; position < 2 * key.size(); ++position) {
    for (const std::size_t size : {std::size_t{7}, std::size_t{4095}, std::size_t{4097}, text.size()}) {
      std::string bytes = text.substr(0, size);
      std::size_t at = position;
      scramble.apply(bytes.data(), bytes.size(), at);
      EXPECT_EQ(bytes, scrambled_by_rule(text.substr(0, size), key, position)) << position << " " << size;
    }
  }
}

}  // namespace
}  // namespace vumo::log
