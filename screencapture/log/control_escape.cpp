#include "screencapture/log/control_escape.h"

#include <cstdint>
#include <cstring>

namespace vumo::log {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// True when one of the eight bytes is a control character (checked a word at a time: texts rarely
// hold any).
bool has_control(std::uint64_t bytes) {
  const std::uint64_t below_space = (bytes - kOnes * 0x20) & ~bytes & kHighBits;
  const std::uint64_t del = bytes ^ (kOnes * 0x7f);
  const std::uint64_t is_del = (del - kOnes) & ~del & kHighBits;
  return (below_space | is_del) != 0;
}

// Where the first control character is, or text.size().
std::size_t find_control(std::string_view text, std::size_t from) {
  std::size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (has_control(word)) {
      break;
    }
  }
  for (; i < text.size(); ++i) {
    if (is_control(static_cast<unsigned char>(text[i]))) {
      return i;
    }
  }
  return text.size();
}

void append_escape(spdlog::memory_buf_t &dest, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xf]};
  std::size_t size = 4;
  switch (c) {
    case '\n': escape[1] = 'n'; size = 2; break;
    case '\r': escape[1] = 'r'; size = 2; break;
    case '\t': escape[1] = 't'; size = 2; break;
    default: break;
  }
  dest.append(escape, escape + size);
}

}  // namespace

void append_escaped(spdlog::memory_buf_t &dest, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t control = find_control(text, done);
    dest.append(text.data() + done, text.data() + control);
    if (control == text.size()) {
      break;
    }
    append_escape(dest, static_cast<unsigned char>(text[control]));
    done = control + 1;
  }
}

std::string escaped(std::string_view text) {
  spdlog::memory_buf_t buffer;
  append_escaped(buffer, text);
  return std::string(buffer.data(), buffer.size());
}

}  // namespace vumo::log
