#pragma once

#include <cstddef>
#include <string>

namespace vumo {

// Fills a record's title field: the text cut to at most size - 1 bytes at a character boundary (so that it
// stays valid UTF-8), NUL-terminated, the rest of the field zero.
void copyRecordTitle(char *field, size_t size, const std::string &text);

template <size_t N>
void copyRecordTitle(char (&field)[N], const std::string &text) {
  copyRecordTitle(field, N, text);
}

}  // namespace vumo
