#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

// One System V shared memory segment attached both here and in the X server. It is marked for removal
// as soon as the server has attached it, so the kernel frees it once both sides detach, even if this
// process dies.
class ShmSegment {
 public:
  static std::unique_ptr<ShmSegment> create(std::shared_ptr<X11Connection> connection, size_t size);
  ~ShmSegment();

  ShmSegment(const ShmSegment&) = delete;
  ShmSegment& operator=(const ShmSegment&) = delete;

  xcb_shm_seg_t id() const { return id_; }
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  ShmSegment(std::shared_ptr<X11Connection> connection, xcb_shm_seg_t id, uint8_t* data, size_t size)
      : connection_(std::move(connection)), id_(id), data_(data), size_(size) {}

  std::shared_ptr<X11Connection> connection_;
  xcb_shm_seg_t id_;
  uint8_t* data_;
  size_t size_;
};

// Reuses segments between grabs. A segment lent out belongs to the image made in it until that image
// goes; only then does it return to the pool (or get freed when the pool is full).
class ShmSegmentPool : public std::enable_shared_from_this<ShmSegmentPool> {
 public:
  explicit ShmSegmentPool(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

  // A segment of at least size bytes, handed back automatically when the last holder lets go.
  std::shared_ptr<ShmSegment> acquire(size_t size);

  // The lent segment that `memory` (a picture made in a segment of some pool) lies in; nullptr for any
  // other memory.
  static const ShmSegment* segmentHolding(const std::shared_ptr<uint8_t>& memory);

 private:
  // Hands a lent segment back to its pool, if the pool is still there.
  struct Lender {
    std::weak_ptr<ShmSegmentPool> pool;
    const ShmSegment* lent;
    void operator()(ShmSegment* segment) const;
  };
  void giveBack(std::unique_ptr<ShmSegment> segment);

  static constexpr size_t kMaxIdle = 4;
  std::shared_ptr<X11Connection> connection_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<ShmSegment>> idle_;
};

}  // namespace vumo::capture::x11
