// The window manager's enumeration half on the simulated platform: which windows are offered, how screens
// and windows are looked up, and the registry of capture targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "VumoCaptureSettings.h"
#include "capture/sim/sim_platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowManager.h"
#include "support/sim_window_manager_test.h"

using namespace vumo::capture;
using vumo::capture::sim::SimPlatform;
using vumo::capture::sim::SimWindow;
using namespace capture_api_test;

namespace {

class WindowManagerTest : public capture_api_test::SimWindowManagerTest {
 protected:
  std::vector<uint32_t> listedIds() {
    std::vector<uint32_t> ids;
    for (const auto& w : manager->allWindow()) ids.push_back(w->windowID());
    return ids;
  }

  bool isListed(uint32_t id) {
    const auto ids = listedIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }

};

TEST_F(WindowManagerTest, ListsScreensFirstThenWindowsFrontToBack) {
  const uint32_t back = addWindow([](SimWindow& w) { w.name = "Back"; });
  const uint32_t front = addWindow([](SimWindow& w) { w.name = "Front"; });

  const auto all = manager->allWindow();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_TRUE(all[0]->isScreen());
  EXPECT_EQ(all[0]->windowID(), kMainDisplay);
  EXPECT_EQ(all[0]->windowName(), "desk 1");
  EXPECT_EQ(all[0]->appName(), "");
  EXPECT_FALSE(all[0]->isOnScreen());
  EXPECT_EQ(all[1]->windowID(), kSecondDisplay);
  EXPECT_EQ(all[1]->windowName(), "desk 2");
  // A screen's bounds are its frame with the origin at the main display's bottom-left corner.
  EXPECT_EQ(all[1]->windowBounds(), Rect(1920, 56, 1280, 1024));
  EXPECT_EQ(all[1]->backingScaleFactor(), 2.0);

  EXPECT_EQ(all[2]->windowID(), front);
  EXPECT_EQ(all[2]->windowName(), "Front");
  EXPECT_EQ(all[2]->appName(), "Editor");
  EXPECT_EQ(all[2]->ownerPID(), kEditorPid);
  EXPECT_FALSE(all[2]->isScreen());
  EXPECT_EQ(all[3]->windowID(), back);
}

// Listed as a wlroots desktop lists windows: title, owner and state, no place and no picture.
void stateOnly(SimWindow& w) {
  w.titleAndStateOnly = true;
  w.bounds = Rect();
  w.ownerPid = 0;
}

struct ListingCase {
  const char* what;
  std::function<void(SimWindow&)> change;
  bool listed;
};

TEST_F(WindowManagerTest, OffersOnlyOpaqueNormalShareableReadableWindowsOfNamedOwners) {
  const ListingCase cases[] = {
      {"50 x 50", [](SimWindow& w) { w.bounds = Rect(0, 0, 50, 50); }, true},
      {"49 wide", [](SimWindow& w) { w.bounds = Rect(0, 0, 49, 200); }, false},
      {"49 high", [](SimWindow& w) { w.bounds = Rect(0, 0, 200, 49); }, false},
      {"alpha 0.5", [](SimWindow& w) { w.alpha = 0.5; }, false},
      {"alpha 0.999", [](SimWindow& w) { w.alpha = 0.999; }, false},
      {"layer 1", [](SimWindow& w) { w.layer = 1; }, false},
      {"layer -1", [](SimWindow& w) { w.layer = -1; }, true},
      {"not shared", [](SimWindow& w) { w.sharingState = 0; }, false},
      {"no owner", [](SimWindow& w) { w.ownerName = ""; }, false},
      {"loginwindow", [](SimWindow& w) { w.ownerName = "loginwindow"; }, false},
      {"Window Server", [](SimWindow& w) { w.ownerName = "Window Server"; }, false},
      {"WindowManager", [](SimWindow& w) { w.ownerName = "WindowManager"; }, false},
      {"dock owner", [](SimWindow& w) { w.ownerName = "程序坞"; }, false},
      {"owner names are exact", [](SimWindow& w) { w.ownerName = "windowmanager"; }, true},
      {"no snapshot", [](SimWindow& w) { w.snapshotFails = true; }, false},
      {"off screen", [](SimWindow& w) { w.onScreen = false; }, true},
      {"desktop element", [](SimWindow& w) { w.desktopElement = true; }, false},
      {"title and state only: no size, no picture", [](SimWindow& w) { stateOnly(w); }, true},
      {"title and state only, without an owner name", [](SimWindow& w) { stateOnly(w), w.ownerName = ""; }, false},
      {"title and state only, not shared", [](SimWindow& w) { stateOnly(w), w.sharingState = 0; }, false},
  };
  for (const auto& c : cases) {
    const uint32_t id = addWindow(c.change);
    EXPECT_EQ(isListed(id), c.listed) << c.what;
    sim->destroyWindow(id);
  }
}

TEST_F(WindowManagerTest, UnnamedWindowIsListedUnderItsOwnerButLooksUpWithoutName) {
  const uint32_t id = addWindow([](SimWindow& w) { w.name = ""; });

  const auto all = manager->allWindow();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2]->windowName(), "Editor");

  const auto found = manager->getOnScreenWindowInfoWithWindowId(id);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->windowName(), "");
  EXPECT_EQ(found->appName(), "Editor");
}

TEST_F(WindowManagerTest, LooksUpScreensAsOnScreenAndWindowsWithoutTheListFilter) {
  const auto screen = manager->getOnScreenWindowInfoWithWindowId(kSecondDisplay);
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->isScreen());
  EXPECT_TRUE(screen->isOnScreen());
  EXPECT_EQ(screen->windowName(), "desk 2");

  const uint32_t faint = addWindow([](SimWindow& w) {
    w.alpha = 0.5;
    w.onScreen = false;
    w.bounds = Rect(5, 6, 20, 30);
  });
  const auto window = manager->getOnScreenWindowInfoWithWindowId(faint);
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->isScreen());
  EXPECT_FALSE(window->isOnScreen());
  EXPECT_EQ(window->windowBounds(), Rect(5, 6, 20, 30));

  EXPECT_FALSE(manager->getOnScreenWindowInfoWithWindowId(4242));
  // Every lookup is a new object.
  EXPECT_NE(manager->getOnScreenWindowInfoWithWindowId(faint), window);
}

TEST_F(WindowManagerTest, RegistryKeepsEntriesUntilReplacedOrRemoved) {
  const uint32_t id = addWindow();

  const auto entry = manager->getItemWithTargetWindow(id);
  ASSERT_TRUE(entry);
  EXPECT_EQ(manager->getItemWithTargetWindow(id), entry);
  entry->setIsDestroyed(true);

  // Re-adding a target starts its tracking from a fresh lookup.
  manager->setTargetWindow(id);
  const auto replaced = manager->getItemWithTargetWindow(id);
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced, entry);
  EXPECT_FALSE(replaced->isDestroyed());

  manager->removeTargerWindow(id);
  EXPECT_NE(manager->getItemWithTargetWindow(id), replaced);

  // An id that matches nothing is not registered, and appears once it exists.
  EXPECT_FALSE(manager->getItemWithTargetWindow(999));
  manager->setTargetWindow(999);
  EXPECT_FALSE(manager->getItemWithTargetWindow(999));
}

TEST_F(WindowManagerTest, RectOfAWindowIsItsBoundsAsEdgesTruncated) {
  const uint32_t id = addWindow([](SimWindow& w) { w.bounds = Rect(10, 20, 100, 200); });
  const auto rect = manager->getRectWithTargetWindow(id);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 110);
  EXPECT_EQ(rect.bottom, 220);

  sim->updateWindow(id, [](SimWindow& w) { w.bounds = Rect(10.7, 20.2, 100.6, 200.9); });
  const auto cut = manager->getRectWithTargetWindow(id);
  EXPECT_EQ(cut.left, 10);
  EXPECT_EQ(cut.top, 20);
  EXPECT_EQ(cut.right, 111);
  EXPECT_EQ(cut.bottom, 221);

  const auto unknown = manager->getRectWithTargetWindow(4242);
  EXPECT_EQ(unknown.left, 0);
  EXPECT_EQ(unknown.top, 0);
  EXPECT_EQ(unknown.right, 0);
  EXPECT_EQ(unknown.bottom, 0);
}

TEST_F(WindowManagerTest, ProcessWindowsAreTheListedWindowsOfTheTargetsOwner) {
  const uint32_t first = addWindow();
  const uint32_t other = addWindow([](SimWindow& w) { w.ownerPid = kEditorPid + 1; w.ownerName = "Viewer"; });
  const uint32_t second = addWindow([](SimWindow& w) { w.name = "Palette"; });
  addWindow([](SimWindow& w) { w.layer = 3; });  // same owner, but not listed

  EXPECT_EQ(manager->getAllWindowWithWindowID(first), (std::vector<uint32_t>{second, first}));
  EXPECT_EQ(manager->getAllWindowWithWindowID(other), (std::vector<uint32_t>{other}));
  EXPECT_TRUE(manager->getAllWindowWithWindowID(4242).empty());
}

}  // namespace

// Each manager sees the platform it was given, whatever the process-wide one shows.
TEST(WindowManagerPlatform, TwoManagersOnTwoSimulatedPlatformsEachListTheirOwnWindows) {
  const auto processWide = SimPlatform::create();
  Platform::install(processWide);
  struct Side {
    std::shared_ptr<SimPlatform> sim = SimPlatform::create();
    std::string title;
    uint32_t window = 0;
    std::shared_ptr<VumoWindowManager> manager;
  } sides[2];
  sides[0].title = "Left Document";
  sides[1].title = "Right Document";
  for (Side& side : sides) {
    side.sim->addDisplay(Monitor{kMainDisplay, Rect(0, 0, 1920, 1080), true, 1.0});
    SimWindow w;
    w.name = side.title;
    w.ownerName = "Editor";
    w.ownerPid = kEditorPid;
    w.bounds = Rect(100, 100, 400, 300);
    side.window = side.sim->addWindow(w);
    side.manager = std::make_shared<VumoWindowManager>(std::make_shared<VumoCaptureSettings>(), side.sim);
  }
  for (const Side& side : sides) {
    SCOPED_TRACE(side.title);
    std::vector<std::string> titles;
    for (const auto& w : side.manager->allWindow()) {
      if (!w->isScreen()) titles.push_back(w->windowName());
    }
    EXPECT_EQ(titles, std::vector<std::string>{side.title});
    const auto found = side.manager->getOnScreenWindowInfoWithWindowId(side.window);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->windowName(), side.title);
  }
  Platform::install(nullptr);
}
