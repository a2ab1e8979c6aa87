#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "vumo_pixel_buffer.h"

namespace vumo::capture {

// Owning reference to a VumoPixelBuffer: retains on copy, releases on destruction.
class PixelBufferRef {
 public:
  PixelBufferRef() = default;
  // Takes over a reference the caller owns (from a create function).
  static PixelBufferRef adopt(VumoPixelBuffer* buffer) { return PixelBufferRef(buffer); }
  // Adds a reference of its own.
  static PixelBufferRef retain(VumoPixelBuffer* buffer) {
    return PixelBufferRef(vumo_pixel_buffer_retain(buffer));
  }

  PixelBufferRef(const PixelBufferRef& o) : buffer_(vumo_pixel_buffer_retain(o.buffer_)) {}
  PixelBufferRef(PixelBufferRef&& o) noexcept : buffer_(std::exchange(o.buffer_, nullptr)) {}
  PixelBufferRef& operator=(PixelBufferRef o) noexcept {
    std::swap(buffer_, o.buffer_);
    return *this;
  }
  ~PixelBufferRef() {
    if (buffer_) vumo_pixel_buffer_release(buffer_);
  }

  VumoPixelBuffer* get() const { return buffer_; }
  explicit operator bool() const { return buffer_ != nullptr; }
  // Hands the reference to the caller.
  VumoPixelBuffer* release() { return std::exchange(buffer_, nullptr); }

 private:
  explicit PixelBufferRef(VumoPixelBuffer* buffer) : buffer_(buffer) {}
  VumoPixelBuffer* buffer_ = nullptr;
};

// The bytes from the first pixel to the last one: rows may be a view into a wider picture, so the last row
// ends at its last pixel and nothing behind it may be read. 0 for an empty geometry.
inline size_t readableBytes(size_t width, size_t height, size_t bytesPerRow, size_t bytesPerPixel) {
  return width == 0 || height == 0 ? 0 : (height - 1) * bytesPerRow + width * bytesPerPixel;
}

// A buffer with zeroed memory of its own; rows are bytesPerRow bytes (0: tightly packed).
// Empty for an unknown format, a zero or oversized dimension, or rows too short for the format.
PixelBufferRef createPixelBuffer(size_t width, size_t height, uint32_t pixelFormat, size_t bytesPerRow = 0);

// A buffer over memory the caller provides; `release` runs once when the last reference goes. On failure
// (same rules as above, or no memory) the result is empty, `release` is not run and the caller keeps
// the memory.
PixelBufferRef createPixelBufferWithBytes(size_t width, size_t height, uint32_t pixelFormat, void* baseAddress,
                                          size_t bytesPerRow, std::function<void()> release);

// Locks for reading for as long as it lives.
class PixelBufferReadLock {
 public:
  explicit PixelBufferReadLock(VumoPixelBuffer* buffer)
      : buffer_(buffer),
        locked_(vumo_pixel_buffer_lock(buffer, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY) == VUMO_PIXEL_BUFFER_SUCCESS) {}
  ~PixelBufferReadLock() {
    if (locked_) vumo_pixel_buffer_unlock(buffer_, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY);
  }
  PixelBufferReadLock(const PixelBufferReadLock&) = delete;
  PixelBufferReadLock& operator=(const PixelBufferReadLock&) = delete;

  bool locked() const { return locked_; }
  const uint8_t* data() const {
    return locked_ ? static_cast<const uint8_t*>(vumo_pixel_buffer_get_base_address(buffer_)) : nullptr;
  }

 private:
  VumoPixelBuffer* buffer_;
  bool locked_;
};

}  // namespace vumo::capture
