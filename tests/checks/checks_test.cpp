// Test builds keep assert and Q_ASSERT although they are optimised: a call off an object's thread
// must stop the run there, not pass unnoticed.
#include "vumo_upgrade/VumoHttpDownloader.h"

#include <gtest/gtest.h>

#include <cassert>
#include <thread>

namespace {

#if defined(NDEBUG) || (defined(QT_NO_DEBUG) && !defined(QT_FORCE_ASSERTS))
constexpr bool kChecksBuilt = false;
#else
constexpr bool kChecksBuilt = true;
#endif

void callOffItsThread() {
  Vumo::Upgrade::VumoHttpDownloader downloader;
  std::thread other([&downloader] { downloader.setTimeout(1000); });
  other.join();
}

TEST(ChecksDeathTest, ACallOffTheObjectsThreadStopsTheRun) {
  if (!kChecksBuilt) GTEST_SKIP() << "built without VUMO_CHECKS";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(callOffItsThread(), "called off the thread the object lives on");
}

TEST(ChecksDeathTest, AssertIsKept) {
  if (!kChecksBuilt) GTEST_SKIP() << "built without VUMO_CHECKS";
  EXPECT_DEATH(assert(kChecksBuilt && !"kept"), "kept");
}

}  // namespace
