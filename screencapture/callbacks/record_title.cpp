#include "screencapture/callbacks/record_title.h"

#include <cstring>

namespace vumo {
namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

}  // namespace

void copyRecordTitle(char *field, size_t size, const std::string &text) {
  if (size == 0) return;
  std::memset(field, 0, size);
  size_t length = text.size();
  if (length > size - 1) {
    length = size - 1;
    // A character that does not fit whole is left out: hosts decode the field as UTF-8.
    while (length > 0 && isContinuationByte(text[length])) --length;
  }
  std::memcpy(field, text.data(), length);
}

}  // namespace vumo
