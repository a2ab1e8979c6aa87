#include "capture/platform_log.h"

#include <atomic>

namespace vumo::capture {
namespace {

void discard(int, const char*, int, const char*, va_list) {}

// Constant-initialised, so a sink installed by another object's static initialiser is never overwritten.
std::atomic<PlatformLogSink> currentSink{&discard};

}  // namespace

void setPlatformLogSink(PlatformLogSink sink) {
  currentSink.store(sink != nullptr ? sink : &discard, std::memory_order_release);
}

void platformLog(int level, const char* module, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  currentSink.load(std::memory_order_acquire)(level, module, line, format, args);
  va_end(args);
}

}  // namespace vumo::capture
