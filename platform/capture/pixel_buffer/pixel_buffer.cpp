#include "capture/pixel_buffer/pixel_buffer.h"

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <unordered_map>

#include "capture/platform_log.h"

namespace vumo::capture {
namespace {

constexpr size_t kMaxDimension = 1 << 15;
constexpr const char* kModule = "PixelBuffer";

size_t bytesPerPixel(uint32_t format) {
  switch (format) {
    case VUMO_PIXEL_FORMAT_32BGRA: return 4;
    case VUMO_PIXEL_FORMAT_24RGB: return 3;
    default: return 0;
  }
}

// 0 when the geometry is unusable.
size_t checkedBytesPerRow(size_t width, size_t height, uint32_t format, size_t bytesPerRow) {
  const size_t pixelBytes = bytesPerPixel(format);
  if (pixelBytes == 0 || width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return 0;
  if (bytesPerRow == 0) return width * pixelBytes;
  if (bytesPerRow < width * pixelBytes || bytesPerRow > kMaxDimension * 4) return 0;
  return bytesPerRow;
}

// The exported functions are C: no C++ exception may unwind into the host's frames. What escapes `body`
// is logged and the call answers `fallback`, as for a pointer that is not a buffer.
template <typename R, typename Body>
R guardedAccess(const char* operation, R fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    platformLog(kPlatformLogError, kModule, __LINE__, "%s: stopped %s at the C interface", operation, e.what());
  } catch (...) {
    platformLog(kPlatformLogError, kModule, __LINE__, "%s: stopped an exception of unknown type at the C interface",
                operation);
  }
  return fallback;
}

}  // namespace

// Every buffer a host was handed is listed under its handle, so that the exported functions can refuse
// pointers that are not (or no longer) buffers instead of reading through them. Handles are never reused:
// a stale pointer kept after its buffer was released cannot name a newer buffer, even one made at the same
// address. The library's own code holds the objects and never looks here; only the first hand-out of a
// handle and the last release of a listed buffer take the lock.
struct PixelBufferList {
  std::mutex mutex;
  std::unordered_map<const VumoPixelBuffer*, PixelBuffer*> live;
  uintptr_t lastHandle = 0;

  static PixelBufferList& shared() {
    // Never destroyed: buffers may be released by threads that outlive static destruction.
    static auto* list = new PixelBufferList;
    return *list;
  }

  static PixelBufferRef make(size_t width, size_t height, size_t bytesPerRow, uint32_t pixelFormat, uint8_t* base,
                             std::function<void()> release) {
    return PixelBufferRef(new (std::nothrow)
                              PixelBuffer(width, height, bytesPerRow, pixelFormat, base, std::move(release)));
  }

  // The caller holds a reference, so the buffer cannot go meanwhile.
  static VumoPixelBuffer* handOut(PixelBuffer& buffer) {
    PixelBufferList& list = shared();
    std::lock_guard<std::mutex> lock(list.mutex);
    if (VumoPixelBuffer* listed = buffer.handle_.load(std::memory_order_relaxed)) return listed;
    // Aligned like a real object, and far too many to ever run out.
    list.lastHandle += alignof(std::max_align_t);
    auto* handle = reinterpret_cast<VumoPixelBuffer*>(list.lastHandle);
    list.live.emplace(handle, &buffer);
    buffer.handle_.store(handle, std::memory_order_release);
    return handle;
  }

  static void unlist(PixelBuffer& buffer) {
    PixelBufferList& list = shared();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.live.erase(buffer.handle_.load(std::memory_order_relaxed));
  }

  // The door of every exported function: runs f on the buffer behind `handle` under the lock, so that no
  // other thread can free it meanwhile, or returns fallback for a pointer that is not a live buffer.
  template <typename F, typename R>
  static R withLive(const VumoPixelBuffer* handle, const char* operation, R fallback, F f) noexcept {
    return guardedAccess(operation, fallback, [&] {
      PixelBufferList& list = shared();
      std::lock_guard<std::mutex> lock(list.mutex);
      const auto it = handle == nullptr ? list.live.end() : list.live.find(handle);
      if (it == list.live.end()) {
        platformLog(kPlatformLogWarning, kModule, __LINE__, "%s: %p is not a pixel buffer", operation,
                    static_cast<const void*>(handle));
        return fallback;
      }
      return f(*it->second);
    });
  }

  // A reference for a host's handle: empty for one that is not a live buffer, or whose last reference just
  // went. adopt takes over the reference the host owns instead.
  static PixelBufferRef take(VumoPixelBuffer* handle, const char* operation, bool adopt) {
    PixelBuffer* found = withLive(handle, operation, static_cast<PixelBuffer*>(nullptr), [adopt](PixelBuffer& b) {
      const bool held = adopt ? b.references_.load(std::memory_order_relaxed) > 0 : b.addReferenceIfAny();
      return held ? &b : nullptr;
    });
    return PixelBufferRef(found);
  }

  // A host's release. Taking the last reference is decided under the lock, so the buffer leaves the list
  // before another door can find it.
  static void release(VumoPixelBuffer* handle, const char* operation) {
    PixelBuffer* last = withLive(handle, operation, static_cast<PixelBuffer*>(nullptr), [](PixelBuffer& b) {
      long held = b.references_.load(std::memory_order_relaxed);
      do {
        if (held == 0) return static_cast<PixelBuffer*>(nullptr);  // already on its way out
      } while (!b.references_.compare_exchange_weak(held, held - 1, std::memory_order_acq_rel));
      if (held != 1) return static_cast<PixelBuffer*>(nullptr);
      shared().live.erase(b.handle_.load(std::memory_order_relaxed));
      return &b;
    });
    if (last != nullptr) PixelBuffer::destroy(last);
  }
};

VumoPixelBuffer* PixelBuffer::handle() {
  VumoPixelBuffer* listed = handle_.load(std::memory_order_acquire);
  return listed != nullptr ? listed : PixelBufferList::handOut(*this);
}

bool PixelBuffer::addReferenceIfAny() {
  long held = references_.load(std::memory_order_relaxed);
  do {
    if (held == 0) return false;
  } while (!references_.compare_exchange_weak(held, held + 1, std::memory_order_relaxed));
  return true;
}

void PixelBuffer::lastReferenceGone() {
  // A buffer that was listed stays findable until it is unlisted, but with no reference left a door can
  // neither take one nor release one; the accessors it may still run finish under the lock first.
  if (handle_.load(std::memory_order_acquire) != nullptr) PixelBufferList::unlist(*this);
  destroy(this);
}

size_t PixelBuffer::dataSize() const {
  return readableBytes(width_, height_, bytesPerRow_, bytesPerPixel(pixelFormat_));
}

std::atomic<long>* PixelBuffer::lockCount(uint64_t flags) {
  if (flags == VUMO_PIXEL_BUFFER_LOCK_READ_ONLY) return &readLocks_;
  if (flags == 0) return &writeLocks_;
  return nullptr;
}

int32_t PixelBuffer::lock(uint64_t flags) {
  std::atomic<long>* count = lockCount(flags);
  if (count == nullptr) return VUMO_PIXEL_BUFFER_INVALID_ARGUMENT;
  count->fetch_add(1);
  return VUMO_PIXEL_BUFFER_SUCCESS;
}

int32_t PixelBuffer::unlock(uint64_t flags) {
  std::atomic<long>* count = lockCount(flags);
  if (count == nullptr) return VUMO_PIXEL_BUFFER_INVALID_ARGUMENT;
  long held = count->load();
  do {
    if (held == 0) return VUMO_PIXEL_BUFFER_ERROR;
  } while (!count->compare_exchange_weak(held, held - 1));
  return VUMO_PIXEL_BUFFER_SUCCESS;
}

void* PixelBuffer::baseAddress() const { return readLocks_.load() + writeLocks_.load() > 0 ? base_ : nullptr; }

void PixelBuffer::destroy(PixelBuffer* buffer) noexcept {
  // The release callback may take long or touch other buffers: it runs outside the lock. The buffer is gone
  // whatever the callback does. Logged under the exported release's name, whoever let the buffer go.
  guardedAccess("vumo_pixel_buffer_release", 0, [buffer] {
    if (buffer->release_) buffer->release_();
    return 0;
  });
  delete buffer;
}

PixelBufferRef PixelBufferRef::adopt(VumoPixelBuffer* handle) {
  if (handle == nullptr) return {};
  return PixelBufferList::take(handle, "PixelBufferRef::adopt", true);
}

PixelBufferRef PixelBufferRef::retain(VumoPixelBuffer* handle) {
  if (handle == nullptr) return {};
  return PixelBufferList::take(handle, "PixelBufferRef::retain", false);
}

PixelBufferRef createPixelBuffer(size_t width, size_t height, uint32_t pixelFormat, size_t bytesPerRow) {
  const size_t rowBytes = checkedBytesPerRow(width, height, pixelFormat, bytesPerRow);
  if (rowBytes == 0) return {};
  auto* memory = static_cast<uint8_t*>(std::calloc(height, rowBytes));
  if (memory == nullptr) return {};
  PixelBufferRef buffer =
      createPixelBufferWithBytes(width, height, pixelFormat, memory, rowBytes, [memory] { std::free(memory); });
  if (!buffer) std::free(memory);
  return buffer;
}

PixelBufferRef createPixelBufferWithBytes(size_t width, size_t height, uint32_t pixelFormat, void* baseAddress,
                                          size_t bytesPerRow, std::function<void()> release) {
  if (baseAddress == nullptr || bytesPerRow == 0) return {};
  const size_t rowBytes = checkedBytesPerRow(width, height, pixelFormat, bytesPerRow);
  if (rowBytes == 0) return {};
  return PixelBufferList::make(width, height, rowBytes, pixelFormat, static_cast<uint8_t*>(baseAddress),
                               std::move(release));
}

}  // namespace vumo::capture

using vumo::capture::PixelBuffer;
using vumo::capture::PixelBufferList;

extern "C" {

size_t vumo_pixel_buffer_get_width(const VumoPixelBuffer* buffer) {
  return PixelBufferList::withLive(buffer, __func__, size_t{0}, [](PixelBuffer& b) { return b.width(); });
}

size_t vumo_pixel_buffer_get_height(const VumoPixelBuffer* buffer) {
  return PixelBufferList::withLive(buffer, __func__, size_t{0}, [](PixelBuffer& b) { return b.height(); });
}

size_t vumo_pixel_buffer_get_bytes_per_row(const VumoPixelBuffer* buffer) {
  return PixelBufferList::withLive(buffer, __func__, size_t{0}, [](PixelBuffer& b) { return b.bytesPerRow(); });
}

size_t vumo_pixel_buffer_get_data_size(const VumoPixelBuffer* buffer) {
  return PixelBufferList::withLive(buffer, __func__, size_t{0}, [](PixelBuffer& b) { return b.dataSize(); });
}

uint32_t vumo_pixel_buffer_get_pixel_format(const VumoPixelBuffer* buffer) {
  return PixelBufferList::withLive(buffer, __func__, uint32_t{0}, [](PixelBuffer& b) { return b.pixelFormat(); });
}

int32_t vumo_pixel_buffer_lock(VumoPixelBuffer* buffer, uint64_t flags) {
  return PixelBufferList::withLive(buffer, __func__, int32_t{VUMO_PIXEL_BUFFER_INVALID_ARGUMENT},
                                   [flags](PixelBuffer& b) { return b.lock(flags); });
}

int32_t vumo_pixel_buffer_unlock(VumoPixelBuffer* buffer, uint64_t flags) {
  return PixelBufferList::withLive(buffer, __func__, int32_t{VUMO_PIXEL_BUFFER_INVALID_ARGUMENT},
                                   [flags](PixelBuffer& b) { return b.unlock(flags); });
}

void* vumo_pixel_buffer_get_base_address(VumoPixelBuffer* buffer) {
  return PixelBufferList::withLive(buffer, __func__, static_cast<void*>(nullptr),
                                   [](PixelBuffer& b) { return b.baseAddress(); });
}

VumoPixelBuffer* vumo_pixel_buffer_retain(VumoPixelBuffer* buffer) {
  return PixelBufferList::take(buffer, __func__, false).release();
}

void vumo_pixel_buffer_release(VumoPixelBuffer* buffer) { PixelBufferList::release(buffer, __func__); }

}  // extern "C"
