// The window manager's status checks on the simulated platform: every transition of a tracked window, the
// grace periods, presentation windows, displays that go, show and hide, and bad input.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "VumoCaptureSettings.h"
#include "capture/dispatch/main_queue.h"
#include "capture/sim/sim_platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowManager.h"
#include "screencapture/window/presentation_programs.h"
#include "support/sim_window_manager_test.h"
#include "support/window_event_recorder.h"

using namespace vumo::capture;
using capture_api_test::WindowEventRecorder;
using vumo::capture::sim::SimApplication;
using vumo::capture::sim::SimPlatform;
using vumo::capture::sim::SimWindow;
using Events = std::vector<std::string>;
using namespace capture_api_test;

namespace {

class WindowStatusTest : public capture_api_test::SimWindowManagerTest {
 protected:
  void SetUp() override {
    SimWindowManagerTest::SetUp();
    sim->addApplication(SimApplication{kEditorPid, "Editor", "org.example.editor", nullptr, true, false});
    recorder.registerWith(*settings);
    manager->setClock([this] { return now; });
  }
  void TearDown() override {
    vumo::capture::mainQueue()->waitForQueued();
    SimWindowManagerTest::TearDown();
  }

  // A window tracked from now, its first check (activation) already seen.
  uint32_t trackedWindow(const std::function<void(SimWindow&)>& change = {}) {
    const uint32_t id = addWindow(change);
    manager->setTargetWindow(id);
    manager->checkTargetWindowStatusIsNormal(id, true);
    recorder.take();
    return id;
  }

  void setActive(bool active) {
    sim->updateApplication(kEditorPid, [active](SimApplication& a) { a.active = active; });
  }

  double now = 1000;
  WindowEventRecorder recorder;
};

// One tick of a script: what changes before it, with which notify flag it runs, what it answers and what
// the host hears.
struct Step {
  const char* what;
  std::function<void(SimPlatform&, uint32_t)> change;
  bool notify;
  bool result;
  Events events;
};

void minimize(SimPlatform& sim, uint32_t id, bool minimized) {
  sim.updateWindow(id, [minimized](SimWindow& w) {
    w.minimized = minimized;
    w.onScreen = !minimized;
  });
}

TEST_F(WindowStatusTest, StateTableOfATrackedWindow) {
  const uint32_t id = addWindow();
  manager->setTargetWindow(id);
  auto app = [](bool active, bool hidden) {
    return [active, hidden](SimPlatform& sim, uint32_t) {
      if (hidden) sim.workspace().hide(kEditorPid);
      if (!hidden) sim.workspace().unhide(kEditorPid);
      sim.updateApplication(kEditorPid, [active](SimApplication& a) { a.active = active; });
    };
  };
  auto nothing = [](SimPlatform&, uint32_t) {};
  auto moveTo = [](double x) {
    return [x](SimPlatform& sim, uint32_t id) { sim.updateWindow(id, [x](SimWindow& w) { w.bounds.origin.x = x; }); };
  };
  auto onScreen = [](bool on) {
    return [on](SimPlatform& sim, uint32_t id) { sim.updateWindow(id, [on](SimWindow& w) { w.onScreen = on; }); };
  };
  const Step steps[] = {
      {"first check of the active application's window", nothing, true, true, {"status 4"}},
      {"steady", nothing, true, true, {}},
      {"minimised", [](SimPlatform& s, uint32_t id) { minimize(s, id, true); }, true, false, {"status 3"}},
      {"stays minimised", nothing, true, true, {}},
      {"restored", [](SimPlatform& s, uint32_t id) { minimize(s, id, false); }, true, true, {"moved", "status 6"}},
      {"application deactivated", app(false, false), true, true, {"status 5"}},
      {"application activated", app(true, false), true, true, {"status 4"}},
      {"moved", moveTo(150), true, true, {"moved", "status 8"}},
      {"moved again", moveTo(200), true, true, {"moved", "status 8"}},
      {"not moved", nothing, true, true, {}},
      {"application hidden", app(false, true), true, false, {"status 7"}},
      {"its window left the screen with it", nothing, true, false, {"status 11"}},
      {"stays hidden", nothing, true, true, {}},
      {"application shown", app(false, false), true, true, {"status 6"}},
      {"its window came back", nothing, true, true, {"status 6"}},
      {"off screen", onScreen(false), true, false, {"status 11"}},
      {"back on screen", onScreen(true), true, true, {"status 6"}},
      {"minimised, not notified", [](SimPlatform& s, uint32_t id) { minimize(s, id, true); }, false, false, {}},
      {"the change was taken", nothing, true, true, {}},
      {"restored, not notified: the move is told", [](SimPlatform& s, uint32_t id) { minimize(s, id, false); },
       false, true, {"moved"}},
      {"moved, not notified: the move is told", moveTo(300), false, true, {"moved"}},
      {"closed", [](SimPlatform& s, uint32_t id) { s.destroyWindow(id); }, true, false, {"status 1"}},
      {"closed, checked again", nothing, true, false, {}},
      {"closed, checked without notify", nothing, false, false, {}},
  };
  for (const Step& step : steps) {
    step.change(*sim, id);
    EXPECT_EQ(manager->checkTargetWindowStatusIsNormal(id, step.notify), step.result) << step.what;
    EXPECT_EQ(recorder.takeShort(), step.events) << step.what;
  }
}

TEST_F(WindowStatusTest, ReportsCarryTheWindowAsItWasAndArriveOnTheMainQueue) {
  const uint32_t id = trackedWindow([](SimWindow& w) { w.bounds = Rect(10.7, 20.2, 100.6, 200.9); });
  sim->updateWindow(id, [](SimWindow& w) { w.bounds = Rect(30.5, 40, 100, 200); });
  EXPECT_TRUE(manager->checkTargetWindowStatusIsNormal(id, true));
  // Changing the entry after the check does not change what the host is told.
  manager->getItemWithTargetWindow(id)->setWindowBounds(Rect(0, 0, 1, 1));

  std::thread::id mainThread;
  vumo::capture::mainQueue()->async([&] { mainThread = std::this_thread::get_id(); });
  const auto events = recorder.take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, 2);
  EXPECT_EQ(events[0].windowId, id);
  EXPECT_EQ(events[0].x, 30);
  EXPECT_EQ(events[0].y, 40);
  EXPECT_EQ(events[0].width, 100);
  EXPECT_EQ(events[0].height, 200);
  EXPECT_EQ(events[1].kind, 6);
  EXPECT_EQ(events[1].value, 8);
  EXPECT_EQ(events[1].rect.left, 30);
  EXPECT_EQ(events[1].rect.top, 40);
  EXPECT_EQ(events[1].rect.right, 130);
  EXPECT_EQ(events[1].rect.bottom, 240);
  for (const auto& e : events) EXPECT_EQ(e.thread, mainThread);
}

TEST_F(WindowStatusTest, OffScreenWindowThatAccessibilityCannotFindHasOneSecondOfGrace) {
  const uint32_t id = trackedWindow();
  sim->updateWindow(id, [](SimWindow& w) {
    w.onScreen = false;
    w.accessible = false;
  });
  const struct {
    double at;
    bool result;
    Events events;
  } ticks[] = {{0, true, {}}, {0.5, true, {}}, {0.99, true, {}}, {1.0, false, {"status 1"}}};
  const double start = now;
  for (const auto& tick : ticks) {
    now = start + tick.at;
    EXPECT_EQ(manager->checkTargetWindowStatusIsNormal(id, true), tick.result) << tick.at;
    EXPECT_EQ(recorder.takeShort(), tick.events) << tick.at;
  }
  EXPECT_EQ(manager->lastErrorTime(), 0);
  EXPECT_TRUE(manager->getItemWithTargetWindow(id)->isDestroyed());

  // A window found again within the grace period resets it.
  const uint32_t other = trackedWindow();
  sim->updateWindow(other, [](SimWindow& w) { w.onScreen = false; w.accessible = false; });
  EXPECT_TRUE(manager->checkTargetWindowStatusIsNormal(other, true));
  EXPECT_NE(manager->lastErrorTime(), 0);
  sim->updateWindow(other, [](SimWindow& w) { w.accessible = true; });
  now += 5;
  EXPECT_FALSE(manager->checkTargetWindowStatusIsNormal(other, true));
  EXPECT_EQ(recorder.takeShort(), Events{"status 11"});
  EXPECT_EQ(manager->lastErrorTime(), 0);
}

TEST_F(WindowStatusTest, WithoutAccessibilityAMinimisedWindowIsOffScreenAndNeverGraced) {
  sim->setTrusted(false);
  const uint32_t id = trackedWindow();
  minimize(*sim, id, true);
  EXPECT_FALSE(manager->checkTargetWindowStatusIsNormal(id, true));
  EXPECT_EQ(recorder.takeShort(), Events{"status 11"});
  EXPECT_EQ(manager->lastErrorTime(), 0);
}

TEST_F(WindowStatusTest, AGoneProcessIsReportedOnceAsDestroyed) {
  const uint32_t id = trackedWindow();
  sim->workspace().terminate(kEditorPid, true);
  EXPECT_FALSE(manager->checkTargetWindowStatusIsNormal(id, true));
  EXPECT_EQ(recorder.takeShort(), Events{"status 1"});
  EXPECT_FALSE(manager->checkTargetWindowStatusIsNormal(id, true));
  EXPECT_EQ(recorder.takeShort(), Events{});

  // Not notified, nothing is taken away: the next notifying check still tells it.
  const uint32_t orphan = addWindow([](SimWindow& w) { w.ownerPid = 4242; });
  manager->setTargetWindow(orphan);
  EXPECT_FALSE(manager->checkTargetWindowStatusIsNormal(orphan, false));
  EXPECT_EQ(recorder.takeShort(), Events{});
  EXPECT_FALSE(manager->checkTargetWindowStatusIsNormal(orphan, true));
  EXPECT_EQ(recorder.takeShort(), Events{"status 1"});
}

// A client of another machine: no process to ask, so the window's own state is all there is to track.
TEST_F(WindowStatusTest, AWindowOfAnUnknownProcessIsTrackedByItsOwnState) {
  const uint32_t id = addWindow([](SimWindow& w) { w.ownerPid = 0; });
  manager->setTargetWindow(id);
  auto nothing = [](SimPlatform&, uint32_t) {};
  const Step steps[] = {
      {"first check", nothing, true, true, {}},
      {"steady", nothing, true, true, {}},
      {"moved", [](SimPlatform& s, uint32_t w) { s.updateWindow(w, [](SimWindow& v) { v.bounds.origin.x = 150; }); },
       true, true, {"moved", "status 8"}},
      {"minimised", [](SimPlatform& s, uint32_t w) { minimize(s, w, true); }, true, false, {"status 11"}},
      {"stays minimised, past any grace", [this](SimPlatform&, uint32_t) { now += 5; }, true, true, {}},
      {"restored", [](SimPlatform& s, uint32_t w) { minimize(s, w, false); }, true, true, {"status 6"}},
      {"closed", [](SimPlatform& s, uint32_t w) { s.destroyWindow(w); }, true, false, {"status 1"}},
  };
  for (const Step& step : steps) {
    step.change(*sim, id);
    EXPECT_EQ(manager->checkTargetWindowStatusIsNormal(id, step.notify), step.result) << step.what;
    EXPECT_EQ(recorder.takeShort(), step.events) << step.what;
  }
}

TEST_F(WindowStatusTest, AWindowListedByTitleAndStateIsTrackedByTheStateItLists) {
  const uint32_t id = addWindow([](SimWindow& w) {
    w.titleAndStateOnly = true;
    w.bounds = Rect();
    w.ownerPid = 0;
    w.active = true;
  });
  manager->setTargetWindow(id);
  auto activate = [](bool active) {
    return [active](SimPlatform& s, uint32_t w) { s.updateWindow(w, [active](SimWindow& v) { v.active = active; }); };
  };
  auto nothing = [](SimPlatform&, uint32_t) {};
  const Step steps[] = {
      {"first check: as listed", nothing, true, true, {}},
      {"another window took the focus", activate(false), true, true, {"status 5"}},
      {"focused again", activate(true), true, true, {"status 4"}},
      {"minimised", [](SimPlatform& s, uint32_t w) { minimize(s, w, true); }, true, false, {"status 3"}},
      // Restored like any window: it counts as moving back onto the screen.
      {"restored", [](SimPlatform& s, uint32_t w) { minimize(s, w, false); }, true, true, {"moved", "status 6"}},
      {"closed", [](SimPlatform& s, uint32_t w) { s.destroyWindow(w); }, true, false, {"status 1"}},
  };
  for (const Step& step : steps) {
    step.change(*sim, id);
    EXPECT_EQ(manager->checkTargetWindowStatusIsNormal(id, step.notify), step.result) << step.what;
    EXPECT_EQ(recorder.takeShort(), step.events) << step.what;
  }
}

TEST_F(WindowStatusTest, ScreenTargetsAreValidWhileTheirDisplayExists) {
  manager->setTargetWindow(kSecondDisplay);
  EXPECT_TRUE(manager->checkTargetWindowStatusIsNormal(kSecondDisplay, true));
  EXPECT_TRUE(manager->checkScreenIsValid(kMainDisplay));
  EXPECT_EQ(recorder.takeShort(), Events{});

  sim->removeDisplay(kSecondDisplay);
  std::thread::id mainThread;
  vumo::capture::mainQueue()->async([&] { mainThread = std::this_thread::get_id(); });
  EXPECT_FALSE(manager->checkTargetWindowStatusIsNormal(kSecondDisplay, true));
  const auto events = recorder.take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, 1);
  EXPECT_EQ(events[0].value, 3);
  EXPECT_EQ(events[0].thread, mainThread);
  EXPECT_FALSE(manager->checkScreenIsValid(4242));
  EXPECT_EQ(recorder.takeShort(), Events{"error 3"});
}

TEST_F(WindowStatusTest, SlideShowOfThePresentationProgramIsAnnouncedAfterOneSecondUntilItIsTheTarget) {
  sim->updateApplication(kEditorPid, [](SimApplication& a) { a.localizedName = "Keynote"; });
  const uint32_t document = trackedWindow([](SimWindow& w) { w.ownerName = "Keynote"; });
  const uint32_t slides = addWindow([](SimWindow& w) {
    w.ownerName = "Keynote";
    w.name = "Slide show";
    w.bounds = Rect(0, 0, 1920, 1080);
  });
  const struct {
    double after;
    Events events;
  } ticks[] = {{0, {}}, {0.5, {}}, {0.5, {}}, {0.1, {"process"}}, {0.02, {"process"}}};
  for (const auto& tick : ticks) {
    now += tick.after;
    EXPECT_TRUE(manager->checkTargetWindowStatusIsNormal(document, true)) << tick.after;
    const auto events = recorder.take();
    ASSERT_EQ(events.size(), tick.events.size()) << tick.after;
    for (const auto& e : events) {
      EXPECT_EQ(e.kind, 8);
      EXPECT_EQ(e.value, 4);
      EXPECT_EQ(e.windowId, slides);
      EXPECT_EQ(e.title, "Slide show");
    }
  }
  ASSERT_EQ(manager->pptWindows().size(), 1u);

  // The host switches to the slide show: no announcement for it, the timer stops.
  manager->setTargetWindow(slides);
  EXPECT_TRUE(manager->checkTargetWindowStatusIsNormal(slides, true));
  EXPECT_EQ(manager->pptDelayTime(), 0);
  for (const auto& short_ : recorder.takeShort()) EXPECT_NE(short_, "process");

  // The slide show ends while the document is still a target: it is reported gone once.
  sim->destroyWindow(slides);
  EXPECT_TRUE(manager->checkTargetWindowStatusIsNormal(document, true));
  const auto events = recorder.take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, 6);
  EXPECT_EQ(events[0].value, 1);
  EXPECT_EQ(events[0].windowId, slides);
  EXPECT_TRUE(manager->pptWindows().empty());
  EXPECT_TRUE(manager->checkTargetWindowStatusIsNormal(document, true));
  EXPECT_EQ(recorder.takeShort(), Events{});
}

TEST_F(WindowStatusTest, OnlyPresentationProgramsAndTrueFullScreenWindowsOfTheirProcessCount) {
  const struct {
    const char* owner;
    bool presentation;
  } owners[] = {
      {"Keynote", true},          {"Microsoft PowerPoint", true}, {"WPS Office", true},
      {"keynote", false},         {"PowerPoint", false},          {"libreoffice-impress", true},
      {"LibreOffice-Impress", true}, {"libreoffice-writer", false}, {"Wpp", true},
      {"wpp", true},              {"wpsoffice", true},            {"Wps", true},
      {"Editor", false},          {"", false},
  };
  for (const auto& o : owners) EXPECT_EQ(vumo::window::isPresentationProgram(o.owner), o.presentation) << o.owner;

  const uint32_t document = addWindow([](SimWindow& w) { w.ownerName = "libreoffice-impress"; });
  const auto item = manager->getItemWithTargetWindow(document);
  const struct {
    const char* what;
    std::function<void(SimWindow&)> change;
    bool found;
  } windows[] = {
      {"the main display's size", [](SimWindow&) {}, true},
      {"the second display's size, anywhere", [](SimWindow& w) { w.bounds = Rect(5, 5, 1280, 1024); }, true},
      {"one point short", [](SimWindow& w) { w.bounds.size.height = 1079; }, false},
      {"off screen", [](SimWindow& w) { w.onScreen = false; }, false},
      {"kept above", [](SimWindow& w) { w.layer = 3; }, false},
      {"translucent", [](SimWindow& w) { w.alpha = 0.5; }, false},
      {"not shared", [](SimWindow& w) { w.sharingState = 0; }, false},
      {"another process", [](SimWindow& w) { w.ownerPid = kEditorPid + 1; }, false},
  };
  for (const auto& c : windows) {
    const uint32_t id = addWindow([&](SimWindow& w) {
      w.bounds = Rect(0, 0, 1920, 1080);
      c.change(w);
    });
    const auto found = manager->getProcessWindowInfoWithWindow(*item);
    EXPECT_EQ(found && found->windowID() == id, c.found) << c.what;
    sim->destroyWindow(id);
  }
}

TEST_F(WindowStatusTest, ShowTargetWindowRaisesOrHidesTheOwner) {
  const uint32_t back = addWindow([](SimWindow& w) { w.name = "Back"; });
  addWindow([](SimWindow& w) { w.name = "Other"; w.ownerPid = kEditorPid + 1; });
  sim->addApplication(SimApplication{kEditorPid + 1, "Viewer", "", nullptr, true, false});
  setActive(false);

  const struct {
    const char* what;
    uint32_t id;
    int32_t cmd;
    bool result;
  } calls[] = {
      {"command 3", back, 3, false},  {"command 0", back, 0, false}, {"command -1", back, -1, false},
      {"unknown id, show", 4242, 1, false}, {"unknown id, hide", 4242, 2, false}, {"id 0", 0, 1, false},
      {"a screen", kMainDisplay, 1, false}, {"a screen, hide", kMainDisplay, 2, false},
  };
  for (const auto& c : calls) EXPECT_EQ(manager->showTargetWindow(c.id, c.cmd), c.result) << c.what;
  EXPECT_FALSE(sim->application(kEditorPid)->active);

  EXPECT_TRUE(manager->showTargetWindow(back, 1));
  EXPECT_TRUE(sim->application(kEditorPid)->active);
  EXPECT_EQ(manager->allWindow()[2]->windowID(), back);

  EXPECT_TRUE(manager->showTargetWindow(back, 2));
  EXPECT_TRUE(sim->application(kEditorPid)->hidden);
  EXPECT_FALSE(sim->window(back)->onScreen);
}

TEST_F(WindowStatusTest, BadInputGivesFalseAndNoReport) {
  const uint32_t screenAsWindow = kMainDisplay;
  EXPECT_FALSE(manager->checkTargetWindowStatusIsNormal(0, true));
  EXPECT_FALSE(manager->checkTargetWindowStatusIsNormal(4242, true));
  EXPECT_FALSE(manager->checkWindowStatusIsNormal(nullptr, true));
  EXPECT_EQ(recorder.takeShort(), Events{});

  // A screen handed over as a window has no owner process: gone, once.
  auto screen = manager->getOnScreenWindowInfoWithWindowId(screenAsWindow);
  EXPECT_FALSE(manager->checkWindowStatusIsNormal(screen, true));
  EXPECT_FALSE(manager->checkWindowStatusIsNormal(screen, true));
  EXPECT_EQ(recorder.takeShort(), Events{"status 1"});

  // Long and broken titles reach the host cut at a character boundary, NUL-terminated.
  std::string longTitle(10000, 'x');
  longTitle.replace(254, 2, "\xc3\xa9");
  const std::string broken = "\xff\xfe broken \xc3";
  for (const std::string& title : {longTitle, broken}) {
    VumoWindow window;
    window.setWindowName(title);
    window.setWindowID(77);
    manager->notifyCaptureProcessWindowChange(window);
    manager->notifyWindowStatusChange(8, window);
    manager->notifyWindowMoveChangeItem(window);
  }
  const auto events = recorder.take();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].title, std::string(254, 'x'));
  EXPECT_LE(events[3].title.size(), 255u);
}

TEST_F(WindowStatusTest, MinimisedWindowsStayListedWithoutAPicture) {
  const uint32_t minimised = addWindow([](SimWindow& w) {
    w.minimized = true;
    w.onScreen = false;
    w.snapshotFails = true;
  });
  const uint32_t unreadable = addWindow([](SimWindow& w) {
    w.onScreen = false;
    w.snapshotFails = true;
  });
  std::vector<uint32_t> ids;
  for (const auto& w : manager->allWindow()) ids.push_back(w->windowID());
  EXPECT_NE(std::find(ids.begin(), ids.end(), minimised), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), unreadable), ids.end());
}

TEST_F(WindowStatusTest, ChecksAndRegistryChangesFromTwoThreadsAreSerialised) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(addWindow([i](SimWindow& w) { w.bounds.origin.x = 10 * i; }));
  std::atomic<bool> stop{false};
  std::thread ticks([&] {
    while (!stop) {
      const auto lock = manager->lockTracking();
      for (uint32_t id : ids) {
        if (const auto item = manager->getItemWithTargetWindow(id)) {
          manager->checkTargetWindowStatusIsNormal(id, true);
          EXPECT_EQ(item->windowID(), id);
        }
      }
    }
  });
  for (int round = 0; round < 300; ++round) {
    const uint32_t id = ids[round % ids.size()];
    if (round % 2) manager->removeTargerWindow(id); else manager->setTargetWindow(id);
    sim->updateWindow(id, [round](SimWindow& w) { w.bounds.origin.y = round; });
  }
  stop = true;
  ticks.join();
  recorder.take();
}

}  // namespace
