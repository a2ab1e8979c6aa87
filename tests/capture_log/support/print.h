#pragma once

#include <cstdarg>

#include "screencapture/log/LogFacility.h"

namespace vumo::log_test {

// LogPrint against a facility of the test's own rather than the library's shared one.
inline void __attribute__((format(printf, 5, 6)))
print(log::LogFacility &facility, int level, const char *module, int line, const char *format,
      ...) {
  va_list args;
  va_start(args, format);
  facility.Print(level, module, line, format, args);
  va_end(args);
}

}  // namespace vumo::log_test
