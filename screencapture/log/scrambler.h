#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vumo::log {

// The build's scramble key (the VUMO_LOG_KEY setting).
std::string_view default_scramble_key();

// The log files' scrambling: byte i of a line is XORed with key[i mod key length], except NUL, the
// newline, a byte equal to its key byte and a byte whose XOR would be a newline. Newlines survive,
// so lines stay apart, and the rule is its own inverse.
class scrambler {
 public:
  // An empty key leaves every byte as it is.
  explicit scrambler(std::string key);

  // Scrambles (or unscrambles) data in place. position is the offset of data[0] within its line;
  // it is updated, so a line may be processed in pieces. Every newline starts a new line, also one
  // inside a message, so that a reader can always tell where the key restarts.
  void apply(char *data, std::size_t size, std::size_t &position) const;

  void apply_to_line(char *data, std::size_t size) const {
    std::size_t position = 0;
    apply(data, size, position);
  }

  const std::string &key() const { return key_; }

 private:
  // Scrambles a piece of a line that holds no newline, starting at position.
  void mix(char *data, std::size_t size, std::size_t position) const;

  std::string key_;
  // The key repeated, long enough that any position's key bytes for a whole chunk lie in one piece.
  std::string key_stream_;
};

}  // namespace vumo::log
