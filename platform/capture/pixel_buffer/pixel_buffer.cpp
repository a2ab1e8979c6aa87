#include "capture/pixel_buffer/pixel_buffer.h"

#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <cstddef>
#include <unordered_map>

#include "capture/platform_log.h"

namespace {

// The object behind a handle. Hosts and the library's own code only ever hold the handle (a
// VumoPixelBuffer* that is never dereferenced), so this type is private to this file.
struct PixelBufferObject {
  size_t width;
  size_t height;
  size_t bytesPerRow;
  uint32_t pixelFormat;
  uint8_t* base;
  std::function<void()> release;
  long references = 1;
  VumoPixelBuffer* handle = nullptr;
  long readLocks = 0;
  long writeLocks = 0;
};

}  // namespace

namespace vumo::capture {
namespace {

constexpr size_t kMaxDimension = 1 << 15;
constexpr const char* kModule = "PixelBuffer";

// Every live buffer is listed under its handle, so that the C accessors can refuse pointers that are not
// (or no longer) buffers instead of reading through them. Handles are never reused: a stale pointer kept
// after its buffer was released cannot name a newer buffer, even one made at the same address. The one
// lock also orders references and lock counts.
struct Registry {
  std::mutex mutex;
  std::unordered_map<const VumoPixelBuffer*, PixelBufferObject*> live;
  uintptr_t lastHandle = 0;
};

Registry& registry() {
  // Never destroyed: buffers may be released by threads that outlive static destruction.
  static auto* r = new Registry;
  return *r;
}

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

PixelBufferRef registerBuffer(PixelBufferObject* buffer) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Aligned like a real object, and far too many to ever run out.
  r.lastHandle += alignof(std::max_align_t);
  auto* handle = reinterpret_cast<VumoPixelBuffer*>(r.lastHandle);
  buffer->handle = handle;
  r.live.emplace(handle, buffer);
  return PixelBufferRef::adopt(handle);
}

// The accessors are C functions: no C++ exception may unwind into the host's frames. What escapes `body`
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

// Runs f on the buffer under the registry lock, or returns fallback for a pointer that is not live.
template <typename F, typename R>
R withLiveBuffer(const VumoPixelBuffer* buffer, const char* operation, R fallback, F f) noexcept {
  return guardedAccess(operation, fallback, [&] {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = buffer == nullptr ? r.live.end() : r.live.find(buffer);
    if (it == r.live.end()) {
      platformLog(kPlatformLogWarning, kModule, __LINE__, "%s: %p is not a pixel buffer", operation,
                  static_cast<const void*>(buffer));
      return fallback;
    }
    return f(*it->second);
  });
}

}  // namespace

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
  auto* buffer = new (std::nothrow) PixelBufferObject{width,       height, rowBytes, pixelFormat,
                                                      static_cast<uint8_t*>(baseAddress), std::move(release)};
  if (buffer == nullptr) return {};
  return registerBuffer(buffer);
}

}  // namespace vumo::capture

using vumo::capture::guardedAccess;
using vumo::capture::withLiveBuffer;


extern "C" {

size_t vumo_pixel_buffer_get_width(const VumoPixelBuffer* buffer) {
  return withLiveBuffer(buffer, __func__, size_t{0}, [](PixelBufferObject& b) { return b.width; });
}

size_t vumo_pixel_buffer_get_height(const VumoPixelBuffer* buffer) {
  return withLiveBuffer(buffer, __func__, size_t{0}, [](PixelBufferObject& b) { return b.height; });
}

size_t vumo_pixel_buffer_get_bytes_per_row(const VumoPixelBuffer* buffer) {
  return withLiveBuffer(buffer, __func__, size_t{0}, [](PixelBufferObject& b) { return b.bytesPerRow; });
}

size_t vumo_pixel_buffer_get_data_size(const VumoPixelBuffer* buffer) {
  return withLiveBuffer(buffer, __func__, size_t{0}, [](PixelBufferObject& b) {
    return vumo::capture::readableBytes(b.width, b.height, b.bytesPerRow, vumo::capture::bytesPerPixel(b.pixelFormat));
  });
}

uint32_t vumo_pixel_buffer_get_pixel_format(const VumoPixelBuffer* buffer) {
  return withLiveBuffer(buffer, __func__, uint32_t{0}, [](PixelBufferObject& b) { return b.pixelFormat; });
}

int32_t vumo_pixel_buffer_lock(VumoPixelBuffer* buffer, uint64_t flags) {
  return withLiveBuffer(buffer, __func__, int32_t{VUMO_PIXEL_BUFFER_INVALID_ARGUMENT}, [flags](PixelBufferObject& b) {
    if (flags == VUMO_PIXEL_BUFFER_LOCK_READ_ONLY) {
      ++b.readLocks;
    } else if (flags == 0) {
      ++b.writeLocks;
    } else {
      return int32_t{VUMO_PIXEL_BUFFER_INVALID_ARGUMENT};
    }
    return int32_t{VUMO_PIXEL_BUFFER_SUCCESS};
  });
}

int32_t vumo_pixel_buffer_unlock(VumoPixelBuffer* buffer, uint64_t flags) {
  return withLiveBuffer(buffer, __func__, int32_t{VUMO_PIXEL_BUFFER_INVALID_ARGUMENT}, [flags](PixelBufferObject& b) {
    long* count = flags == VUMO_PIXEL_BUFFER_LOCK_READ_ONLY ? &b.readLocks : flags == 0 ? &b.writeLocks : nullptr;
    if (count == nullptr) return int32_t{VUMO_PIXEL_BUFFER_INVALID_ARGUMENT};
    if (*count == 0) return int32_t{VUMO_PIXEL_BUFFER_ERROR};
    --*count;
    return int32_t{VUMO_PIXEL_BUFFER_SUCCESS};
  });
}

void* vumo_pixel_buffer_get_base_address(VumoPixelBuffer* buffer) {
  return withLiveBuffer(buffer, __func__, static_cast<void*>(nullptr), [](PixelBufferObject& b) {
    return b.readLocks + b.writeLocks > 0 ? static_cast<void*>(b.base) : nullptr;
  });
}

VumoPixelBuffer* vumo_pixel_buffer_retain(VumoPixelBuffer* buffer) {
  return withLiveBuffer(buffer, __func__, static_cast<VumoPixelBuffer*>(nullptr), [](PixelBufferObject& b) {
    ++b.references;
    return b.handle;
  });
}

void vumo_pixel_buffer_release(VumoPixelBuffer* buffer) {
  PixelBufferObject* last =
      withLiveBuffer(buffer, __func__, static_cast<PixelBufferObject*>(nullptr), [](PixelBufferObject& b) {
        if (--b.references > 0) return static_cast<PixelBufferObject*>(nullptr);
        // Unlisted under the same lock, so no other thread can retain it any more.
        vumo::capture::registry().live.erase(b.handle);
        return &b;
      });
  if (last == nullptr) return;
  // The release callback may take long or touch other buffers: run it outside the lock. The buffer is gone
  // whatever the callback does.
  guardedAccess(__func__, 0, [last] {
    if (last->release) last->release();
    return 0;
  });
  delete last;
}

}  // extern "C"
