#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "screencapture/log/plain_printf.h"

namespace vumo::log {

// Appends the printf-formatted message to a fmt-style buffer. A plain format is printed without
// vsnprintf (plain_printf.h). Otherwise one vsnprintf into the buffer's free room does it when the
// text fits; only a longer text is printed a second time, after growing the buffer (a buffer that
// is kept and reused soon has room for every message). A format that cannot be printed
// yields the format followed by "(vsnprintf error)".
template <typename Buffer>
void append_printf(Buffer &out, const char *format, va_list args) {
  static constexpr char kErrorMark[] = "(vsnprintf error)";
  const std::size_t start = out.size();
  auto append_error = [&out, start, format] {
    out.resize(start);
    if (format != nullptr) {
      out.append(format, format + std::strlen(format));
    }
    out.append(kErrorMark, kErrorMark + sizeof kErrorMark - 1);
  };
  if (format == nullptr) {
    append_error();
    return;
  }
  if (append_plain_printf(out, format, args)) {
    return;
  }
  out.resize(out.capacity());
  const std::size_t room = out.size() - start;
  va_list measure;
  va_copy(measure, args);
  const int needed = std::vsnprintf(out.data() + start, room, format, measure);
  va_end(measure);
  if (needed < 0) {
    append_error();
    return;
  }
  const auto size = static_cast<std::size_t>(needed);
  if (size < room) {
    out.resize(start + size);
    return;
  }
  out.resize(start + size + 1);
  va_list print;
  va_copy(print, args);
  const int printed = std::vsnprintf(out.data() + start, size + 1, format, print);
  va_end(print);
  if (printed < 0) {
    append_error();
    return;
  }
  // An argument changed by another thread in between may print shorter; never keep bytes past the text.
  out.resize(start + std::min(size, static_cast<std::size_t>(printed)));
}

}  // namespace vumo::log
