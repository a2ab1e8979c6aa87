#include "screencapture/log/printf_message.h"

#include <cstdio>
#include <cstring>

namespace vumo::log {

printf_message::printf_message(const char *format, va_list args) {
  if (format == nullptr) {
    set_error_text("");
    return;
  }
  va_list measure;
  va_copy(measure, args);
  const int needed = std::vsnprintf(inline_, kInlineSize, format, measure);
  va_end(measure);
  if (needed < 0) {
    set_error_text(format);
    return;
  }
  size_ = static_cast<std::size_t>(needed);
  if (size_ < kInlineSize) {
    return;
  }
  heap_.reset(new char[size_ + 1]);
  va_list print;
  va_copy(print, args);
  const int printed = std::vsnprintf(heap_.get(), size_ + 1, format, print);
  va_end(print);
  if (printed < 0) {
    heap_.reset();
    set_error_text(format);
    return;
  }
  // An argument changed by another thread in between may print shorter; never read past the text.
  if (static_cast<std::size_t>(printed) < size_) {
    size_ = static_cast<std::size_t>(printed);
  }
  data_ = heap_.get();
}

void printf_message::set_error_text(const char *format) {
  static constexpr char kSuffix[] = "(vsnprintf error)";
  const std::size_t format_size = std::strlen(format);
  size_ = format_size + sizeof(kSuffix) - 1;
  char *text = inline_;
  if (size_ >= kInlineSize) {
    heap_.reset(new char[size_]);
    text = heap_.get();
  }
  std::memcpy(text, format, format_size);
  std::memcpy(text + format_size, kSuffix, sizeof(kSuffix) - 1);
  data_ = text;
}

}  // namespace vumo::log
