#include "capture/x11/shm_segment_pool_x11.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>

#include "capture/platform_log.h"
#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {

std::unique_ptr<ShmSegment> ShmSegment::create(std::shared_ptr<X11Connection> connection, size_t size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size = (size + page - 1) / page * page;
  const int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (shmId < 0) return nullptr;
  void* address = shmat(shmId, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(shmId, IPC_RMID, nullptr);
    return nullptr;
  }
  xcb_connection_t* c = connection->get();
  const xcb_shm_seg_t id = xcb_generate_id(c);
  const uint8_t error = checkRequest(c, xcb_shm_attach_checked(c, id, static_cast<uint32_t>(shmId), 0));
  // The server has attached (or refused) by now: the id is not needed any longer either way.
  shmctl(shmId, IPC_RMID, nullptr);
  if (error != 0) {
    platformLog(kPlatformLogWarning, "X11", __LINE__, "shm attach failed: X error %d", error);
    shmdt(address);
    return nullptr;
  }
  return std::unique_ptr<ShmSegment>(new ShmSegment(std::move(connection), id, static_cast<uint8_t*>(address), size));
}

ShmSegment::~ShmSegment() {
  xcb_connection_t* c = connection_->get();
  checkRequest(c, xcb_shm_detach_checked(c, id_));
  shmdt(data_);
}

std::shared_ptr<ShmSegment> ShmSegmentPool::acquire(size_t size) {
  std::unique_ptr<ShmSegment> segment;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The smallest idle segment that fits.
    auto best = idle_.end();
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
      if ((*it)->size() >= size && (best == idle_.end() || (*it)->size() < (*best)->size())) best = it;
    }
    if (best != idle_.end()) {
      segment = std::move(*best);
      idle_.erase(best);
    }
  }
  if (!segment) segment = ShmSegment::create(connection_, size);
  if (!segment) return nullptr;
  ShmSegment* lent = segment.release();
  return std::shared_ptr<ShmSegment>(lent, Lender{weak_from_this(), lent});
}

void ShmSegmentPool::Lender::operator()(ShmSegment* segment) const {
  std::unique_ptr<ShmSegment> owned(segment);
  if (auto p = pool.lock()) p->giveBack(std::move(owned));
}

const ShmSegment* ShmSegmentPool::segmentHolding(const std::shared_ptr<uint8_t>& memory) {
  // A picture's memory shares ownership with its segment, so it carries the segment's lender.
  const Lender* lender = std::get_deleter<Lender>(memory);
  if (!lender || !memory) return nullptr;
  const uint8_t* at = memory.get();
  const uint8_t* start = lender->lent->data();
  return at >= start && at < start + lender->lent->size() ? lender->lent : nullptr;
}

void ShmSegmentPool::giveBack(std::unique_ptr<ShmSegment> segment) {
  std::unique_ptr<ShmSegment> surplus;  // freed after the lock is released: freeing talks to the server
  std::lock_guard<std::mutex> lock(mutex_);
  if (idle_.size() < kMaxIdle) {
    idle_.push_back(std::move(segment));
    return;
  }
  // Replace the smallest, so that the pool keeps what large grabs need.
  auto smallest = std::min_element(idle_.begin(), idle_.end(),
                                   [](const auto& a, const auto& b) { return a->size() < b->size(); });
  if ((*smallest)->size() < segment->size()) std::swap(*smallest, segment);
  surplus = std::move(segment);
}

}  // namespace vumo::capture::x11
