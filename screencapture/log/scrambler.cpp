#include "screencapture/log/scrambler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vumo::log {
namespace {

constexpr std::size_t kChunk = 4096;
constexpr std::uint64_t kLowBits = 0x7f7f7f7f7f7f7f7full;
constexpr std::uint64_t kNewlines = 0x0a0a0a0a0a0a0a0aull;

// 0x80 in every byte of v that is zero, 0 in the others (exact: no carry crosses a byte).
std::uint64_t zero_bytes(std::uint64_t v) { return ~(((v & kLowBits) + kLowBits) | v | kLowBits); }

char mix_byte(char c, char k) {
  const char mixed = static_cast<char>(c ^ k);
  return c != '\0' && c != k && mixed != '\n' ? mixed : c;
}

// The byte rule for eight bytes at once: a byte keeps its value when it is NUL, equals its key byte
// (XOR zero) or would become a newline.
void mix_words(char *data, const char *key, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t bytes;
    std::uint64_t keys;
    std::memcpy(&bytes, data + i, 8);
    std::memcpy(&keys, key + i, 8);
    const std::uint64_t mixed = bytes ^ keys;
    const std::uint64_t keep = zero_bytes(bytes) | zero_bytes(mixed) | zero_bytes(mixed ^ kNewlines);
    const std::uint64_t keep_mask = (keep >> 7) * 0xff;
    const std::uint64_t out = (bytes & keep_mask) | (mixed & ~keep_mask);
    std::memcpy(data + i, &out, 8);
  }
  for (; i < size; ++i) {
    data[i] = mix_byte(data[i], key[i]);
  }
}

}  // namespace

std::string_view default_scramble_key() { return VUMO_LOG_KEY; }

scrambler::scrambler(std::string key) : key_(std::move(key)) {
  if (key_.empty()) {
    return;
  }
  while (key_stream_.size() < kChunk + key_.size()) {
    key_stream_ += key_;
  }
}

void scrambler::mix(char *data, std::size_t size, std::size_t position) const {
  for (std::size_t done = 0; done < size;) {
    const std::size_t chunk = std::min(size - done, kChunk);
    mix_words(data + done, key_stream_.data() + (position + done) % key_.size(), chunk);
    done += chunk;
  }
}

void scrambler::apply(char *data, std::size_t size, std::size_t &position) const {
  if (key_.empty()) {
    return;
  }
  std::size_t done = 0;
  while (done < size) {
    const void *newline = std::memchr(data + done, '\n', size - done);
    const std::size_t end = newline ? static_cast<std::size_t>(static_cast<const char *>(newline) - data) : size;
    mix(data + done, end - done, position);
    position += end - done;
    if (newline == nullptr) {
      break;
    }
    position = 0;
    done = end + 1;
  }
}

}  // namespace vumo::log
