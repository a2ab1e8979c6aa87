#pragma once

#include <cstdarg>

// The platform layer writes its own faults under the module names "PixelBuffer", "X11", "ScreenInput",
// "Wayland" and "Platform" into a sink its user installs: the capture library routes them into its log.
namespace vumo::capture {

// Numbered as the capture library's log levels: a lower number is more severe.
enum PlatformLogLevel : int {
  kPlatformLogError = 1,
  kPlatformLogWarning = 2,
  kPlatformLogNotice = 3,
};

using PlatformLogSink = void (*)(int level, const char* module, int line, const char* format, va_list args);

// Until a sink is installed (or after nullptr) records go nowhere, as the library's own log writes nothing
// until its host sets it up. Install before starting capture threads.
void setPlatformLogSink(PlatformLogSink sink);

// printf-style, the shape of the library's log call.
void platformLog(int level, const char* module, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace vumo::capture
