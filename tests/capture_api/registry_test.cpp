// The callback registry on its own: lookups of unknown kinds, replacement, and use from callbacks and
// from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "VumoCaptureSettings.h"
#include "vumo_screencapture_types.h"

namespace {

void noop(int, void *) {}
void other(int, void *) {}

TEST(RegistryTest, UnknownKindsGiveNothingAndRegistrationReplacesBothValues) {
  VumoCaptureSettings settings;
  for (int kind : {7, 1, -1, 1000}) {
    const auto entry = settings.getCallback(kind);
    EXPECT_EQ(entry.function, nullptr) << kind;
    EXPECT_EQ(entry.userData, nullptr) << kind;
  }
  int a = 0, b = 0;
  settings.registerCallback(VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR, &noop, &a);
  settings.registerCallback(VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR, &other, &b);
  auto entry = settings.getCallback(VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR);
  EXPECT_EQ(entry.as<vumo_screencapture_capture_error_callback>(), &other);
  EXPECT_EQ(entry.userData, &b);

  settings.registerCallback(VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR, nullptr, &a);
  entry = settings.getCallback(VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR);
  EXPECT_EQ(entry.function, nullptr);
  EXPECT_EQ(entry.userData, &a);
}

// A host may change its registrations from inside a callback: the registry's lock is not held then.
struct Reregistering {
  VumoCaptureSettings *settings;
  int calls = 0;
  static void onError(int, void *userData) {
    auto *self = static_cast<Reregistering *>(userData);
    ++self->calls;
    self->settings->registerCallback(VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR, nullptr, nullptr);
  }
};

TEST(RegistryTest, CallbackMayUnregisterItself) {
  VumoCaptureSettings settings;
  Reregistering host{&settings};
  settings.registerCallback(VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR, &Reregistering::onError, &host);
  for (int i = 0; i < 2; ++i) {
    const auto entry = settings.getCallback(VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR);
    if (const auto f = entry.as<vumo_screencapture_capture_error_callback>()) f(2, entry.userData);
  }
  EXPECT_EQ(host.calls, 1);
}

TEST(RegistryTest, RegistrationsAndLookupsFromManyThreadsSeeWholeEntries) {
  VumoCaptureSettings settings;
  int first = 0, second = 0;
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5000; ++i) {
        if (t % 2 == 0) {
          settings.registerCallback(3, i % 2 ? &noop : &other, i % 2 ? &first : &second);
        } else {
          const auto entry = settings.getCallback(3);
          const auto f = entry.as<vumo_screencapture_capture_error_callback>();
          // Function and user data always come from the same registration.
          if ((f == &noop && entry.userData != &first) || (f == &other && entry.userData != &second)) torn = true;
        }
      }
    });
  }
  for (auto &thread : threads) thread.join();
  EXPECT_FALSE(torn);
}

}  // namespace
