#include "screencapture/log/scrambler.h"

#include <utility>

namespace vumo::log {

std::string_view default_scramble_key() { return VUMO_LOG_KEY; }

scrambler::scrambler(std::string key) : key_(std::move(key)) {}

void scrambler::apply(char *data, std::size_t size, std::size_t &position) const {
  if (key_.empty()) {
    return;
  }
  const std::size_t key_size = key_.size();
  std::size_t key_index = position % key_size;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\n') {
      position = 0;
      key_index = 0;
      continue;
    }
    const char k = key_[key_index];
    const char mixed = static_cast<char>(c ^ k);
    if (c != '\0' && c != k && mixed != '\n') {
      data[i] = mixed;
    }
    ++position;
    if (++key_index == key_size) {
      key_index = 0;
    }
  }
}

}  // namespace vumo::log
