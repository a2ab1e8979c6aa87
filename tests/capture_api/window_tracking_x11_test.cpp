// The window manager's status checks on X11 (Xvfb with openbox): every transition made for real through the
// window manager, xdotool, xrandr and the test client's process.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "VumoCaptureSettings.h"
#include "capture/dispatch/main_queue.h"
#include "screencapture/window/VumoAppProxy.h"
#include "screencapture/window/VumoWindowManager.h"
#include "support/log_capture.h"
#include "support/window_event_recorder.h"
#include "support/x11_backend_fixture.h"
#include "support/x_tools.h"
#include "vumo_test/wait_until.h"

using namespace vumo::capture;
using namespace vumo::capture::test_x11;
using capture_api_test::WindowEventRecorder;
using vumo::test::waitUntil;
using Events = std::vector<std::string>;

namespace {

struct Tick {
  bool result;
  Events events;
};

bool has(const Events& events, const std::string& event) {
  return std::find(events.begin(), events.end(), event) != events.end();
}

int countOf(const std::vector<Tick>& ticks, const std::string& event) {
  int n = 0;
  for (const Tick& t : ticks) n += static_cast<int>(std::count(t.events.begin(), t.events.end(), event));
  return n;
}

class WindowTrackingX11Test : public X11BackendTest {
 protected:
  void SetUp() override {
    X11BackendTest::SetUp();
    settings = std::make_shared<VumoCaptureSettings>();
    recorder.registerWith(*settings);
    manager = std::make_shared<VumoWindowManager>(settings, platform);
  }
  void TearDown() override {
    vumo::capture::mainQueue()->waitForQueued();
    X11BackendTest::TearDown();
  }

  Tick check(uint32_t id, bool notify = true) {
    const bool result = manager->checkTargetWindowStatusIsNormal(id, notify);
    return Tick{result, recorder.takeShort()};
  }

  // Checks like capture ticks until one reports `wanted` (at most 20 s); the ticks that reported
  // something, the wanted one last.
  std::vector<Tick> checkUntil(uint32_t id, const std::string& wanted) {
    std::vector<Tick> ticks;
    waitUntil(
        [&] {
          Tick tick = check(id);
          if (!tick.events.empty()) ticks.push_back(tick);
          return has(tick.events, wanted);
        },
        std::chrono::seconds(20), std::chrono::milliseconds(5));
    return ticks;
  }

  // Checks until the window manager has settled (a check that reports nothing and is true).
  std::vector<Tick> checkUntilSteady(uint32_t id) {
    std::vector<Tick> ticks;
    waitUntil([&] {
      Tick tick = check(id);
      if (!tick.events.empty()) ticks.push_back(tick);
      return tick.events.empty() && tick.result;
    });
    return ticks;
  }

  // A test client's window, registered as a target and checked until the window manager has settled.
  std::unique_ptr<vumo::test::TestClient> trackedClient(const std::string& title, uint32_t rgb, int at) {
    auto client = launch(clientOptions(title, rgb, at, at, 300, 200));
    manager->setTargetWindow(client->window());
    checkUntilSteady(client->window());
    return client;
  }

  void xdotool(const std::string& arguments) { test_x::run(session->display(), "xdotool " + arguments); }

  std::shared_ptr<VumoCaptureSettings> settings;
  WindowEventRecorder recorder;
  std::shared_ptr<VumoWindowManager> manager;
};

TEST_F(WindowTrackingX11Test, TransitionsOfAWindowThroughTheWindowManager) {
  auto client = launch(clientOptions("Tracked Window", 0x3366ff, 100, 100, 300, 200));
  const uint32_t id = client->window();
  ASSERT_TRUE(manager->showTargetWindow(id, 1));
  ASSERT_TRUE(waitUntil([&] { return VumoAppProxy(platform, client->pid()).isActive(); }));

  manager->setTargetWindow(id);
  const Tick first = check(id);
  EXPECT_TRUE(first.result);
  EXPECT_EQ(first.events, Events{"status 4"}) << "the entry starts inactive";
  checkUntilSteady(id);

  const Rect normal = listed(id)->bounds;
  xdotool("windowminimize " + std::to_string(id));
  ASSERT_TRUE(waitUntil([&] { return listed(id)->minimized; }));
  const Tick minimised = check(id);
  EXPECT_FALSE(minimised.result);
  EXPECT_EQ(minimised.events, Events{"status 3"});
  EXPECT_EQ(listed(id)->bounds, normal) << "an iconified window keeps the bounds it had";
  auto ticks = checkUntilSteady(id);
  EXPECT_EQ(countOf(ticks, "status 3"), 0) << "minimised is told once";
  const auto all = manager->allWindow();
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const auto& w) { return w->windowID() == id; }))
      << "a minimised window stays listed";

  // openbox animates the iconify: until its frame settles, the window's accessible bounds differ from the
  // bounds it keeps in the list, so the show command finds no matching window.
  ASSERT_TRUE(waitUntil([&] { return manager->showTargetWindow(id, 1); }));
  ASSERT_TRUE(waitUntil([&] { return listed(id)->onScreen && listed(id)->bounds == normal; }));
  const Tick restored = check(id);
  EXPECT_TRUE(restored.result);
  EXPECT_EQ(restored.events, (Events{"moved", "status 6"}));
  checkUntilSteady(id);

  for (const char* to : {"400 300", "500 350"}) {
    xdotool(std::string("windowmove ") + std::to_string(id) + " " + to);
    ticks = checkUntil(id, "status 8");
    ASSERT_FALSE(ticks.empty()) << to;
    EXPECT_EQ(ticks.back().events, (Events{"moved", "status 8"})) << to;
    checkUntilSteady(id);
  }
  EXPECT_EQ(manager->getItemWithTargetWindow(id)->windowBounds().origin, listed(id)->bounds.origin);

  ASSERT_TRUE(manager->showTargetWindow(id, 2));
  ticks = checkUntil(id, "status 7");
  ASSERT_FALSE(ticks.empty());
  EXPECT_FALSE(ticks.back().result);
  EXPECT_EQ(countOf(ticks, "status 3"), 0) << "hiding the application is not minimising";
  checkUntilSteady(id);
  ASSERT_TRUE(manager->showTargetWindow(id, 1));
  ticks = checkUntil(id, "status 6");
  ASSERT_FALSE(ticks.empty());
  checkUntilSteady(id);

  ::kill(client->pid(), SIGKILL);
  ticks = checkUntil(id, "status 1");
  ASSERT_FALSE(ticks.empty());
  EXPECT_FALSE(ticks.back().result);
  for (int i = 0; i < 3; ++i) {
    const Tick later = check(id);
    EXPECT_FALSE(later.result);
    EXPECT_TRUE(later.events.empty()) << "closed is told once";
  }
}

TEST_F(WindowTrackingX11Test, ACheckWithoutNotifyTakesTheTransitionAway) {
  auto client = trackedClient("Quiet Window", 0x00ff00, 150);
  const uint32_t id = client->window();

  xdotool("windowminimize " + std::to_string(id));
  ASSERT_TRUE(waitUntil([&] {
    manager->checkTargetWindowStatusIsNormal(id, false);
    const auto lock = manager->lockTracking();
    return manager->getItemWithTargetWindow(id)->isWindowMinimized();
  }));
  const auto ticks = checkUntilSteady(id);
  EXPECT_EQ(countOf(ticks, "status 3"), 0);
}

TEST_F(WindowTrackingX11Test, ChecksUnderOneTrackingLockShareAReadingThatARequestEnds) {
  auto client = trackedClient("Batched Window", 0x0000ff, 120);
  const uint32_t id = client->window();
  ASSERT_TRUE(manager->showTargetWindow(id, 1));
  ASSERT_TRUE(waitUntil([&] { return VumoAppProxy(platform, client->pid()).isActive(); }));
  checkUntilSteady(id);
  const auto lock = manager->lockTracking();
  EXPECT_TRUE(check(id).result);
  const Rect before = listed(id)->bounds;

  xdotool("windowmove " + std::to_string(id) + " 700 500");
  // Another thread has no batch of its own open: it sees the move.
  bool seen = false;
  std::thread([&] { seen = waitUntil([&] { return listed(id)->bounds != before; }); }).join();
  ASSERT_TRUE(seen);
  EXPECT_EQ(listed(id)->bounds, before) << "this thread still answers from its reading";
  EXPECT_TRUE(check(id).events.empty());

  ASSERT_TRUE(manager->showTargetWindow(id, 1));
  EXPECT_NE(listed(id)->bounds, before) << "a request that changes windows ends the reading";
  EXPECT_EQ(check(id).events, (Events{"moved", "status 8"}));
}

TEST_F(WindowTrackingX11Test, AWithdrawnWindowIsDestroyedOnce) {
  auto client = trackedClient("Withdrawn Window", 0xff0000, 200);
  const uint32_t id = client->window();

  xdotool("windowunmap " + std::to_string(id));
  const auto ticks = checkUntil(id, "status 1");
  ASSERT_FALSE(ticks.empty());
  EXPECT_FALSE(ticks.back().result);
  EXPECT_TRUE(check(id).events.empty());
}

TEST_F(WindowTrackingX11Test, AClientWithoutPidIsTrackedThroughTheProcessTheServerNames) {
  auto options = clientOptions("No Pid Window", 0x808080, 250, 250, 300, 200);
  options.setPid = false;
  auto client = launch(options);
  const uint32_t id = client->window();
  manager->setTargetWindow(id);
  const Tick tick = check(id);
  EXPECT_TRUE(tick.result);
  EXPECT_EQ(std::count(tick.events.begin(), tick.events.end(), "status 1"), 0);
  EXPECT_EQ(manager->getItemWithTargetWindow(id)->ownerPID(), client->pid());
  EXPECT_TRUE(manager->showTargetWindow(id, 1));
  EXPECT_FALSE(manager->showTargetWindow(0x7fffffff, 1));
  EXPECT_FALSE(manager->showTargetWindow(id, 3));
}

TEST_F(WindowTrackingX11Test, ARemovedDisplayIsACaptureErrorOnTheMainQueue) {
  test_x::run(session->display(), "xrandr --setmonitor VUMO-TRACK 640/169x480/127+1280+0 none");
  std::optional<Display> added;
  ASSERT_TRUE(waitUntil([&] {
    for (const Display& d : platform->displays().displays()) {
      if (d.frame.width() == 640) added = d;
    }
    return added.has_value();
  }));
  manager->setTargetWindow(added->id);
  EXPECT_TRUE(check(added->id).result);

  test_x::run(session->display(), "xrandr --delmonitor VUMO-TRACK");
  ASSERT_TRUE(waitUntil([&] { return platform->displays().displays().size() == 1; }));
  std::thread::id mainThread;
  vumo::capture::mainQueue()->async([&] { mainThread = std::this_thread::get_id(); });
  EXPECT_FALSE(manager->checkTargetWindowStatusIsNormal(added->id, true));
  const auto events = recorder.take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, 1);
  EXPECT_EQ(events[0].value, 3);
  EXPECT_EQ(events[0].thread, mainThread);
}

}  // namespace
