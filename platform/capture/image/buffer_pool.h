#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vumo::capture {

// Memory for pictures made again and again at one size (thumbnails, scaled frames): a block its last owner
// lets go of waits for the next request of its size, so its pages need not fault in anew.
class BufferPool {
 public:
  // The one pool of the process; it lives until the process ends, so blocks may come back at any time.
  static BufferPool& shared();

  // `bytes` bytes, not cleared; nullptr without memory.
  std::shared_ptr<uint8_t> take(size_t bytes);

 private:
  BufferPool() = default;
  void giveBack(uint8_t* block, size_t bytes);

  std::mutex mutex_;
  struct Block {
    uint8_t* pixels;
    size_t bytes;
  };
  std::vector<Block> free_;  // the most recently returned last
};

}  // namespace vumo::capture
