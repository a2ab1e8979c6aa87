// Start-up, preference refresh, shut-down and the threads behind them.
#include "appdc_fixture.h"

#include <atomic>
#include <cerrno>
#include <filesystem>

namespace vumo::appdc::test {
namespace {

class LifecycleTest : public AppDCTest {
 protected:
  // Checks against a port nobody listens on still give a real, quick answer.
  void useRefusedUpdateUrl() {
    environment.set("VUMO_APPDC_UPDATE_URL", "http://127.0.0.1:" + std::to_string(unusedLocalPort()) + "/check");
  }
};

TEST_F(LifecycleTest, EveryCallbackComesFromALibraryThreadWithItsSequence) {
  useRefusedUpdateUrl();
  start();
  const auto caller = std::this_thread::get_id();
  EXPECT_NE(recorder.eventsOf(CallbackEvent::Init).at(0).thread, caller);

  const unsigned preferenceSeq = vumo_appdc_preference_update();
  ASSERT_NE(preferenceSeq, 0u);
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Preference));
  const CallbackEvent preference = recorder.eventsOf(CallbackEvent::Preference).at(0);
  EXPECT_EQ(preference.seq, preferenceSeq);
  EXPECT_EQ(preference.code, 0);
  EXPECT_NE(preference.thread, caller);

  const int checkSeq = c213cd7635c563b1(1);
  ASSERT_GT(checkSeq, 0);
  const auto check = recorder.waitForCheck(static_cast<unsigned>(checkSeq));
  ASSERT_TRUE(check);
  EXPECT_EQ(check->code, 1007);  // connection refused
  EXPECT_FALSE(check->json);
  EXPECT_NE(check->thread, caller);
}

TEST_F(LifecycleTest, UninitJoinsItsThreadsAndInitWorksAgain) {
  useRefusedUpdateUrl();
  const int baseline = threadCount();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    start();
    const int seq = c213cd7635c563b1(1);
    ASSERT_GT(seq, 0);
    ASSERT_TRUE(recorder.waitForCheck(static_cast<unsigned>(seq)));
    vumo_appdc_uninit();
    EXPECT_TRUE(threadCountReturnsTo(baseline)) << threadCount() << " threads, " << baseline << " before";
  }
  EXPECT_EQ(recorder.eventsOf(CallbackEvent::Init).size(), 2u);
}

TEST_F(LifecycleTest, CallsFromInsideACallbackNeitherDeadlockNorStopTheLibrary) {
  useRefusedUpdateUrl();
  std::atomic<bool> initInside{true};
  std::atomic<int> checkInside{0};
  recorder.whileInCallback = [&](const CallbackEvent &event) {
    if (event.kind == CallbackEvent::Init) {
      initInside = vumo_appdc_init("TamoVideoConference", kFlags, dataFolder().c_str());
      vumo_appdc_uninit();  // would join the thread it runs on
      checkInside = c213cd7635c563b1(1);
    } else if (event.kind == CallbackEvent::UpdateCheck) {
      // Re-registering the callback that is running must not wait for itself.
      c213cd7635c563b2(&CallbackRecorder::onUpdateCheck, &recorder);
    }
  };
  start();
  EXPECT_FALSE(initInside);
  ASSERT_GT(checkInside.load(), 0);
  ASSERT_TRUE(recorder.waitForCheck(static_cast<unsigned>(checkInside.load())));
  EXPECT_NE(vumo_appdc_preference_update(), 0u);  // still running
}

TEST_F(LifecycleTest, PreferenceRefreshReportsASettingsFileItCannotRead) {
  start();
  // A folder where the file should be: reading it fails with EISDIR.
  std::filesystem::create_directory(dataFolder() + "appdc.ini");
  const unsigned seq = vumo_appdc_preference_update();
  ASSERT_NE(seq, 0u);
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Preference));
  EXPECT_EQ(recorder.eventsOf(CallbackEvent::Preference).at(0).code, EISDIR);
}

}  // namespace
}  // namespace vumo::appdc::test
