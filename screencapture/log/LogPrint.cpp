#include "screencapture/log/LogPrint.h"

#include <cstdarg>

#include "screencapture/log/LogFacility.h"

void LogPrint(int level, const char *module, int line, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vumo::log::LogFacility::shared().Print(level, module, line, format, args);
  va_end(args);
}
