#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <stdexcept>
#include <vector>

#include "capture/pixel_buffer/pixel_buffer.h"
#include "vumo_pixel_buffer.h"

using namespace vumo::capture;

namespace {

struct GeometryCase {
  size_t width, height;
  uint32_t format;
  size_t bytesPerRow;
  size_t expectedBytesPerRow;  // 0: refused
};

TEST(PixelBuffer, CreationAcceptsOnlyUsableGeometries) {
  const GeometryCase cases[] = {
      {4, 2, VUMO_PIXEL_FORMAT_32BGRA, 0, 16},
      {4, 2, VUMO_PIXEL_FORMAT_32BGRA, 32, 32},
      {4, 2, VUMO_PIXEL_FORMAT_24RGB, 0, 12},
      {4, 2, VUMO_PIXEL_FORMAT_24RGB, 16, 16},  // rows of width * 4 bytes, 3 used
      {4, 2, VUMO_PIXEL_FORMAT_32BGRA, 15, 0},  // rows too short
      {4, 2, VUMO_PIXEL_FORMAT_24RGB, 11, 0},
      {0, 2, VUMO_PIXEL_FORMAT_32BGRA, 0, 0},
      {4, 0, VUMO_PIXEL_FORMAT_32BGRA, 0, 0},
      {4, 2, 0x34323076 /* unknown */, 0, 0},
      {size_t(1) << 40, 2, VUMO_PIXEL_FORMAT_32BGRA, 0, 0},  // width * 4 would not fit any row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format << " rows "
                                    << c.bytesPerRow);
    PixelBufferRef owned = createPixelBuffer(c.width, c.height, c.format, c.bytesPerRow);
    if (c.expectedBytesPerRow == 0) {
      EXPECT_FALSE(owned);
      continue;
    }
    ASSERT_TRUE(owned);
    EXPECT_EQ(vumo_pixel_buffer_get_width(owned.get()), c.width);
    EXPECT_EQ(vumo_pixel_buffer_get_height(owned.get()), c.height);
    EXPECT_EQ(vumo_pixel_buffer_get_bytes_per_row(owned.get()), c.expectedBytesPerRow);
    // Up to the last pixel: the padding behind the last row is not the host's to read.
    const size_t pixelBytes = c.format == VUMO_PIXEL_FORMAT_24RGB ? 3 : 4;
    EXPECT_EQ(vumo_pixel_buffer_get_data_size(owned.get()), c.expectedBytesPerRow * (c.height - 1) + c.width * pixelBytes);
    EXPECT_EQ(vumo_pixel_buffer_get_pixel_format(owned.get()), c.format);
  }
}

TEST(PixelBuffer, AStalePointerIsRefusedEvenWhenANewBufferTakesItsPlace) {
  VumoPixelBuffer* stale = createPixelBuffer(4, 2, VUMO_PIXEL_FORMAT_32BGRA).release();
  ASSERT_NE(stale, nullptr);
  vumo_pixel_buffer_release(stale);
  // Same size, made at once: the memory allocator hands the freed block out again.
  std::vector<PixelBufferRef> fresh;
  for (int i = 0; i < 8; ++i) fresh.push_back(createPixelBuffer(4, 2, VUMO_PIXEL_FORMAT_32BGRA));
  for (const PixelBufferRef& buffer : fresh) {
    ASSERT_TRUE(buffer);
    EXPECT_NE(buffer.get(), stale);
    EXPECT_EQ(vumo_pixel_buffer_get_width(buffer.get()), 4u);
  }
  EXPECT_EQ(vumo_pixel_buffer_get_width(stale), 0u);
  EXPECT_EQ(vumo_pixel_buffer_retain(stale), nullptr);
  EXPECT_EQ(vumo_pixel_buffer_lock(stale, 0), VUMO_PIXEL_BUFFER_INVALID_ARGUMENT);
  vumo_pixel_buffer_release(stale);  // a second release changes nothing
  for (const PixelBufferRef& buffer : fresh) EXPECT_EQ(vumo_pixel_buffer_get_height(buffer.get()), 2u);
}

TEST(PixelBuffer, FailedWrapLeavesTheMemoryToTheCaller) {
  int released = 0;
  std::vector<uint8_t> memory(64);
  EXPECT_FALSE(createPixelBufferWithBytes(4, 2, VUMO_PIXEL_FORMAT_32BGRA, memory.data(), 8, [&] { ++released; }));
  EXPECT_FALSE(createPixelBufferWithBytes(4, 2, VUMO_PIXEL_FORMAT_32BGRA, nullptr, 16, [&] { ++released; }));
  EXPECT_EQ(released, 0);
}

TEST(PixelBuffer, BaseAddressIsReachableOnlyWhileLockedAndLocksMustMatch) {
  std::vector<uint8_t> memory(32, 0xab);
  PixelBufferRef buffer = createPixelBufferWithBytes(4, 2, VUMO_PIXEL_FORMAT_32BGRA, memory.data(), 16, [] {});
  VumoPixelBuffer* b = buffer.get();

  EXPECT_EQ(vumo_pixel_buffer_get_base_address(b), nullptr);
  EXPECT_EQ(vumo_pixel_buffer_unlock(b, 0), VUMO_PIXEL_BUFFER_ERROR);
  EXPECT_EQ(vumo_pixel_buffer_lock(b, 7), VUMO_PIXEL_BUFFER_INVALID_ARGUMENT);

  ASSERT_EQ(vumo_pixel_buffer_lock(b, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY), VUMO_PIXEL_BUFFER_SUCCESS);
  ASSERT_EQ(vumo_pixel_buffer_lock(b, 0), VUMO_PIXEL_BUFFER_SUCCESS);
  EXPECT_EQ(vumo_pixel_buffer_get_base_address(b), memory.data());
  EXPECT_EQ(vumo_pixel_buffer_unlock(b, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY), VUMO_PIXEL_BUFFER_SUCCESS);
  EXPECT_EQ(vumo_pixel_buffer_unlock(b, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY), VUMO_PIXEL_BUFFER_ERROR)
      << "the read lock was already ended";
  EXPECT_EQ(vumo_pixel_buffer_get_base_address(b), memory.data()) << "the write lock still holds";
  EXPECT_EQ(vumo_pixel_buffer_unlock(b, 0), VUMO_PIXEL_BUFFER_SUCCESS);
  EXPECT_EQ(vumo_pixel_buffer_get_base_address(b), nullptr);

  // The library's own locks and a host's are the same locks.
  {
    const PixelBufferReadLock own(*buffer);
    EXPECT_EQ(vumo_pixel_buffer_get_base_address(b), memory.data());
    EXPECT_EQ(vumo_pixel_buffer_unlock(b, 0), VUMO_PIXEL_BUFFER_ERROR) << "a read lock is no write lock";
  }
  EXPECT_EQ(vumo_pixel_buffer_get_base_address(b), nullptr);
  EXPECT_EQ(vumo_pixel_buffer_unlock(b, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY), VUMO_PIXEL_BUFFER_ERROR);

  PixelBufferRef own = createPixelBuffer(3, 3, VUMO_PIXEL_FORMAT_24RGB);
  PixelBufferReadLock lock(own.get());
  ASSERT_TRUE(lock.locked());
  const std::vector<uint8_t> zeros(9 * 3);
  EXPECT_EQ(std::memcmp(lock.data(), zeros.data(), zeros.size()), 0) << "owned memory starts zeroed";
}

TEST(PixelBuffer, ReleaseCallbackRunsOnceWhenTheLastReferenceGoes) {
  int released = 0;
  std::vector<uint8_t> memory(16);
  VumoPixelBuffer* b =
      createPixelBufferWithBytes(2, 2, VUMO_PIXEL_FORMAT_32BGRA, memory.data(), 8, [&] { ++released; }).release();
  EXPECT_EQ(vumo_pixel_buffer_retain(b), b);
  {
    PixelBufferRef copy = PixelBufferRef::retain(b);
    PixelBufferRef second = copy;
  }
  vumo_pixel_buffer_release(b);
  EXPECT_EQ(released, 0);
  vumo_pixel_buffer_release(b);
  EXPECT_EQ(released, 1);
  // The pointer is dead now: every accessor refuses it instead of reading freed memory.
  vumo_pixel_buffer_release(b);
  EXPECT_EQ(vumo_pixel_buffer_retain(b), nullptr);
  EXPECT_EQ(vumo_pixel_buffer_get_width(b), 0u);
  EXPECT_EQ(released, 1);
}

// The accessors are C functions: what a release callback throws stops there, and the buffer is gone.
TEST(PixelBuffer, AThrowingReleaseCallbackStopsAtTheReleaseCall) {
  std::vector<uint8_t> memory(16);
  VumoPixelBuffer* b = createPixelBufferWithBytes(2, 2, VUMO_PIXEL_FORMAT_32BGRA, memory.data(), 8, [] {
                         throw std::runtime_error("release failed");
                       }).release();
  ASSERT_NE(b, nullptr);
  EXPECT_NO_THROW(vumo_pixel_buffer_release(b));
  EXPECT_EQ(vumo_pixel_buffer_get_width(b), 0u);
}

TEST(PixelBuffer, EveryAccessorSurvivesNullAndForeignPointers) {
  int notABuffer[16] = {};
  for (VumoPixelBuffer* bad : {static_cast<VumoPixelBuffer*>(nullptr), reinterpret_cast<VumoPixelBuffer*>(notABuffer)}) {
    EXPECT_EQ(vumo_pixel_buffer_get_width(bad), 0u);
    EXPECT_EQ(vumo_pixel_buffer_get_height(bad), 0u);
    EXPECT_EQ(vumo_pixel_buffer_get_bytes_per_row(bad), 0u);
    EXPECT_EQ(vumo_pixel_buffer_get_data_size(bad), 0u);
    EXPECT_EQ(vumo_pixel_buffer_get_pixel_format(bad), 0u);
    EXPECT_EQ(vumo_pixel_buffer_lock(bad, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY), VUMO_PIXEL_BUFFER_INVALID_ARGUMENT);
    EXPECT_EQ(vumo_pixel_buffer_unlock(bad, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY), VUMO_PIXEL_BUFFER_INVALID_ARGUMENT);
    EXPECT_EQ(vumo_pixel_buffer_get_base_address(bad), nullptr);
    EXPECT_EQ(vumo_pixel_buffer_retain(bad), nullptr);
    vumo_pixel_buffer_release(bad);
  }
  for (int v : notABuffer) EXPECT_EQ(v, 0) << "a foreign pointer was written through";
}

// The library's own copies take no lock while others hold references; hosts go through the handle. Mixed on
// several threads, the buffer is released once, after the last reference of either kind.
TEST(PixelBuffer, ConcurrentRetainReleaseAndReadsKeepOneReleaseAtTheEnd) {
  std::atomic<int> released{0};
  std::vector<uint8_t> memory(64 * 4 * 4);
  VumoPixelBuffer* b =
      createPixelBufferWithBytes(64, 4, VUMO_PIXEL_FORMAT_32BGRA, memory.data(), 256, [&] { ++released; })
          .release();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([b] {
      for (int i = 0; i < 2000; ++i) {
        PixelBufferRef ref = PixelBufferRef::retain(b);
        PixelBufferReadLock lock(ref.get());
        ASSERT_TRUE(lock.locked());
        ASSERT_NE(lock.data(), nullptr);
        ASSERT_EQ(vumo_pixel_buffer_get_width(ref.get()), 64u);
        PixelBufferRef copy = ref;
        ref = PixelBufferRef();
        const PixelBufferReadLock inside(*copy);
        ASSERT_EQ(inside.data(), lock.data());
        VumoPixelBuffer* host = vumo_pixel_buffer_retain(copy.get());
        copy = PixelBufferRef();
        ASSERT_EQ(vumo_pixel_buffer_get_height(host), 4u);
        vumo_pixel_buffer_release(host);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(released.load(), 0);
  vumo_pixel_buffer_release(b);
  EXPECT_EQ(released.load(), 1);
}

// The last reference may be the library's or a host's, and go on any thread, also while another thread
// hands out the buffer's handle for the first time: the buffer is released once and its handle is dead
// afterwards.
TEST(PixelBuffer, TheLastReferenceOfEitherKindReleasesOnce) {
  for (const bool handedOutFirst : {true, false}) {
    SCOPED_TRACE(handedOutFirst ? "handle handed out before the race" : "handle handed out during the race");
    for (int round = 0; round < 200; ++round) {
      std::atomic<int> released{0};
      std::vector<uint8_t> memory(16);
      PixelBufferRef own =
          createPixelBufferWithBytes(2, 2, VUMO_PIXEL_FORMAT_32BGRA, memory.data(), 8, [&] { ++released; });
      PixelBufferRef second = own;
      std::atomic<VumoPixelBuffer*> handle{handedOutFirst ? own.get() : nullptr};
      std::thread hostThread([&handle, moved = std::move(second)]() mutable {
        VumoPixelBuffer* host = vumo_pixel_buffer_retain(moved.get());
        handle = host;
        moved = PixelBufferRef();
        vumo_pixel_buffer_release(host);
      });
      own = PixelBufferRef();
      hostThread.join();
      ASSERT_EQ(released.load(), 1);
      ASSERT_NE(handle.load(), nullptr);
      ASSERT_EQ(vumo_pixel_buffer_get_width(handle.load()), 0u);
    }
  }
}

}  // namespace
