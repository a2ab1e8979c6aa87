#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "vumo_pixel_buffer.h"

namespace vumo::capture {

struct PixelBufferList;

// A pixel buffer as the library's own code sees it. Hosts only ever hold its handle (a VumoPixelBuffer*
// that is never dereferenced); the exported accessors look the handle up among the live buffers once and
// then call in here. A buffer is listed there only once its handle is first asked for, so a frame that
// never reaches a host as a buffer takes no lock at all. Geometry never changes; locks and references may
// be taken from any thread.
class PixelBuffer {
 public:
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  size_t width() const { return width_; }
  size_t height() const { return height_; }
  size_t bytesPerRow() const { return bytesPerRow_; }
  uint32_t pixelFormat() const { return pixelFormat_; }
  // The bytes readable from the base address (see readableBytes below).
  size_t dataSize() const;
  // What hosts are handed; the first call lists the buffer.
  VumoPixelBuffer* handle();

  // flags: 0 or VUMO_PIXEL_BUFFER_LOCK_READ_ONLY; unlock takes the flags of the lock it ends. The results
  // are those of the exported lock and unlock.
  int32_t lock(uint64_t flags);
  int32_t unlock(uint64_t flags);
  // The first byte of the top row while the buffer is locked; null while it is not.
  void* baseAddress() const;

 private:
  friend class PixelBufferRef;
  friend struct PixelBufferList;

  PixelBuffer(size_t width, size_t height, size_t bytesPerRow, uint32_t pixelFormat, uint8_t* base,
              std::function<void()> release)
      : width_(width),
        height_(height),
        bytesPerRow_(bytesPerRow),
        pixelFormat_(pixelFormat),
        base_(base),
        release_(std::move(release)) {}
  ~PixelBuffer() = default;

  std::atomic<long>* lockCount(uint64_t flags);
  // One more reference, for a caller that holds one already.
  void addReference() { references_.fetch_add(1, std::memory_order_relaxed); }
  // Drops a reference; the last one unlists the buffer, runs its release callback and frees it.
  void dropReference() {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) lastReferenceGone();
  }
  void lastReferenceGone();
  // A reference for a host's handle, unless the last one already went (the buffer is on its way out).
  bool addReferenceIfAny();
  // After the last reference went: the release callback (what it throws is logged), then the object.
  static void destroy(PixelBuffer* buffer) noexcept;

  const size_t width_;
  const size_t height_;
  const size_t bytesPerRow_;
  const uint32_t pixelFormat_;
  uint8_t* const base_;
  std::function<void()> release_;
  std::atomic<VumoPixelBuffer*> handle_{nullptr};
  std::atomic<long> references_{1};
  std::atomic<long> readLocks_{0};
  std::atomic<long> writeLocks_{0};
};

// Owning reference to a pixel buffer: retains on copy, releases on destruction.
class PixelBufferRef {
 public:
  PixelBufferRef() = default;
  // A host's handle, looked up once among the live buffers: null gives an empty reference, and so does
  // any other pointer that is not a live buffer (logged). adopt takes over the reference the host owns;
  // retain adds one of its own.
  static PixelBufferRef adopt(VumoPixelBuffer* handle);
  static PixelBufferRef retain(VumoPixelBuffer* handle);

  PixelBufferRef(const PixelBufferRef& o) : buffer_(o.buffer_) {
    if (buffer_) buffer_->addReference();
  }
  PixelBufferRef(PixelBufferRef&& o) noexcept : buffer_(std::exchange(o.buffer_, nullptr)) {}
  PixelBufferRef& operator=(PixelBufferRef o) noexcept {
    std::swap(buffer_, o.buffer_);
    return *this;
  }
  ~PixelBufferRef() {
    if (buffer_) buffer_->dropReference();
  }

  // The handle, as hosts see it; null when empty.
  VumoPixelBuffer* get() const { return buffer_ ? buffer_->handle() : nullptr; }
  PixelBuffer* operator->() const { return buffer_; }
  PixelBuffer& operator*() const { return *buffer_; }
  explicit operator bool() const { return buffer_ != nullptr; }
  // Hands the reference to the caller, as a handle.
  VumoPixelBuffer* release() { return buffer_ ? std::exchange(buffer_, nullptr)->handle() : nullptr; }

 private:
  friend struct PixelBufferList;
  explicit PixelBufferRef(PixelBuffer* buffer) : buffer_(buffer) {}
  PixelBuffer* buffer_ = nullptr;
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
  explicit PixelBufferReadLock(PixelBuffer& buffer)
      : buffer_(&buffer), locked_(buffer.lock(VUMO_PIXEL_BUFFER_LOCK_READ_ONLY) == VUMO_PIXEL_BUFFER_SUCCESS) {}
  // A host's handle, looked up once; the lock keeps a reference of its own while it holds.
  explicit PixelBufferReadLock(VumoPixelBuffer* handle) : PixelBufferReadLock(PixelBufferRef::retain(handle)) {}
  ~PixelBufferReadLock() {
    if (locked_) buffer_->unlock(VUMO_PIXEL_BUFFER_LOCK_READ_ONLY);
  }
  PixelBufferReadLock(const PixelBufferReadLock&) = delete;
  PixelBufferReadLock& operator=(const PixelBufferReadLock&) = delete;

  bool locked() const { return locked_; }
  const uint8_t* data() const { return locked_ ? static_cast<const uint8_t*>(buffer_->baseAddress()) : nullptr; }

 private:
  explicit PixelBufferReadLock(PixelBufferRef kept)
      : kept_(std::move(kept)),
        buffer_(kept_ ? &*kept_ : nullptr),
        locked_(buffer_ && buffer_->lock(VUMO_PIXEL_BUFFER_LOCK_READ_ONLY) == VUMO_PIXEL_BUFFER_SUCCESS) {}

  const PixelBufferRef kept_;
  PixelBuffer* const buffer_;
  const bool locked_;
};

}  // namespace vumo::capture
