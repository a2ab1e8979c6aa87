#pragma once

#include <cstdint>

namespace vumo::crash {

// Text output built only from async-signal-safe calls: no allocation, no stdio, no locale.
class SignalSafeWriter {
 public:
  explicit SignalSafeWriter(int fd) : fd_(fd) {}

  SignalSafeWriter &text(const char *text);
  SignalSafeWriter &decimal(long long value);
  SignalSafeWriter &hex(std::uintptr_t value);
  // "YYYY-MM-DD HH:MM:SS UTC" of a Unix time.
  SignalSafeWriter &utcTime(long long seconds);
  // Appends the whole file, e.g. /proc/self/maps.
  SignalSafeWriter &fileContents(const char *path);

 private:
  void bytes(const char *data, unsigned long size);
  SignalSafeWriter &padded(long long value, int width);

  int fd_;
};

}  // namespace vumo::crash
