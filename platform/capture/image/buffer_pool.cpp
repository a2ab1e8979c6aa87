#include "capture/image/buffer_pool.h"

#include <cstdlib>

namespace vumo::capture {
namespace {
// A few pictures of each size in use at once (a thumbnail per window, say); more would hold memory idle.
constexpr size_t kKeptBlocks = 4;
}  // namespace

BufferPool& BufferPool::shared() {
  static BufferPool* pool = new BufferPool;
  return *pool;
}

std::shared_ptr<uint8_t> BufferPool::take(size_t bytes) {
  uint8_t* block = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
      if (it->bytes != bytes) continue;
      block = it->pixels;
      free_.erase(std::next(it).base());
      break;
    }
  }
  if (block == nullptr) block = static_cast<uint8_t*>(std::malloc(bytes));
  if (block == nullptr) return nullptr;
  return std::shared_ptr<uint8_t>(block, [this, bytes](uint8_t* p) { giveBack(p, bytes); });
}

void BufferPool::giveBack(uint8_t* block, size_t bytes) {
  uint8_t* dropped = block;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.size() == kKeptBlocks) {
      dropped = free_.front().pixels;
      free_.erase(free_.begin());
    } else {
      dropped = nullptr;
    }
    free_.push_back({block, bytes});
  }
  std::free(dropped);
}

}  // namespace vumo::capture
