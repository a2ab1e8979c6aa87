#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace vumo::posix {

// How far writeAll got.
struct WriteResult {
  std::size_t written = 0;  // bytes that went out, from the start of the buffer
  bool complete = false;    // all of them
  int error = 0;            // when not complete: the failed write's errno, or 0 for a write that took nothing
};

// Writes the whole buffer, again after a short write or an interrupting signal; stops at the first
// write that fails or takes nothing. Async-signal-safe, so crash handlers and children between fork and
// exec use it too.
inline WriteResult writeAll(int fd, const void* data, std::size_t size) noexcept {
  const char* bytes = static_cast<const char*>(data);
  WriteResult result;
  while (result.written < size) {
    const ssize_t n = ::write(fd, bytes + result.written, size - result.written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result.error = errno;
    if (n <= 0) return result;
    result.written += static_cast<std::size_t>(n);
  }
  result.complete = true;
  return result;
}

}  // namespace vumo::posix
