#pragma once

#include <cstdarg>
#include <cstring>
#include <fmt/format.h>

namespace vumo::log {

// Prints a format made only of text and the conversions %d, %i, %u (optionally with l or ll), %s and
// %% into a fmt-style buffer, as vsnprintf would, at a fraction of its cost: most log calls need no
// more. Any other conversion, flag, width or precision returns false with the buffer as it was, and
// vsnprintf has to do it.
template <typename Buffer>
bool append_plain_printf(Buffer &out, const char *format, va_list args) {
  const std::size_t start = out.size();
  va_list own;
  va_copy(own, args);
  const char *text = format;
  bool plain = true;
  for (const char *p = format; plain; ++p) {
    if (*p != '%' && *p != '\0') {
      continue;
    }
    out.append(text, p);
    if (*p == '\0') {
      break;
    }
    int longs = 0;
    const char *conversion = p + 1;
    while (*conversion == 'l' && longs < 2) {
      ++longs, ++conversion;
    }
    switch (*conversion) {
      case '%':
        plain = longs == 0;
        out.push_back('%');
        break;
      case 'd':
      case 'i': {
        const long long value = longs == 0 ? va_arg(own, int) : longs == 1 ? va_arg(own, long) : va_arg(own, long long);
        const fmt::format_int digits(value);
        out.append(digits.data(), digits.data() + digits.size());
        break;
      }
      case 'u': {
        const unsigned long long value = longs == 0   ? va_arg(own, unsigned)
                                         : longs == 1 ? va_arg(own, unsigned long)
                                                      : va_arg(own, unsigned long long);
        const fmt::format_int digits(value);
        out.append(digits.data(), digits.data() + digits.size());
        break;
      }
      case 's': {
        const char *string = longs == 0 ? va_arg(own, const char *) : nullptr;
        plain = longs == 0;
        // glibc's text for a null string.
        const char *shown = string != nullptr ? string : "(null)";
        out.append(shown, shown + std::strlen(shown));
        break;
      }
      default:
        plain = false;
        break;
    }
    p = conversion;
    text = p + 1;
  }
  va_end(own);
  if (!plain) {
    out.resize(start);
  }
  return plain;
}

}  // namespace vumo::log
