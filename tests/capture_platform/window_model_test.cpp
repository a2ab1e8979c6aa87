#include <gtest/gtest.h>

#include "capture/sim/sim_platform.h"
#include "screencapture/window/VumoAppProxy.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowProxy.h"
#include "support/log_capture.h"

using namespace vumo::capture;
using vumo::capture::sim::SimApplication;
using vumo::capture::sim::SimPlatform;
using vumo::capture::sim::SimWindow;

namespace {

constexpr int32_t kPid = 4242;
constexpr uint32_t kMainDisplay = 1;
constexpr uint32_t kDisplayAbove = 2;

class WindowModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = SimPlatform::create();
    sim->addDisplay(Monitor{kMainDisplay, Rect(0, 0, 1920, 1080), true});
    sim->addDisplay(Monitor{kDisplayAbove, Rect(0, -900, 1600, 900), false});
    addApplication(kPid, "Editor", false);
    Platform::install(sim);
  }
  void TearDown() override { Platform::install(nullptr); }

  void addApplication(int32_t pid, const std::string& name, bool active) {
    SimApplication app;
    app.pid = pid;
    app.localizedName = name;
    app.bundleIdentifier = "org.example." + name;
    app.active = active;
    sim->addApplication(app);
  }

  uint32_t addWindowOf(int32_t pid, const std::string& title, const Rect& bounds, const std::string& tag = "") {
    SimWindow w;
    w.name = title;
    w.ownerName = sim->application(pid)->localizedName;
    w.ownerPid = pid;
    w.bounds = bounds;
    if (!tag.empty()) w.axOverrides[ax::kSubrole] = AXValue{tag};
    return sim->addWindow(w);
  }

  uint32_t addEditorWindow(const std::string& title, const Rect& bounds, const std::string& tag = "") {
    return addWindowOf(kPid, title, bounds, tag);
  }

  static VumoWindow target(const std::string& name, const Rect& bounds) {
    VumoWindow w;
    w.setWindowName(name);
    w.setOwnerPID(kPid);
    w.setWindowBounds(bounds);
    return w;
  }

  std::shared_ptr<SimPlatform> sim;
};

struct MatchCase {
  const char* what;
  std::string accessibilityTitle;
  Rect accessibilityBounds;
  std::string windowName;
  bool matches;
};

TEST_F(WindowModelTest, WindowWithWindowIdNeedsAMatchingTitleAndExactlyTheSameBounds) {
  const Rect bounds(100, 120, 640, 480);
  const MatchCase cases[] = {
      {"same title", "Report.txt", bounds, "Report.txt", true},
      {"accessibility title inside the window name", "Report", bounds, "Report.txt - Editor", true},
      {"window name inside the accessibility title", "Report.txt - Editor", bounds, "Report", true},
      {"case differs", "report", bounds, "Report", false},
      {"other title", "Notes", bounds, "Report", false},
      {"moved one point right", "Report", Rect(101, 120, 640, 480), "Report", false},
      {"moved one point down", "Report", Rect(100, 121, 640, 480), "Report", false},
      {"one point wider", "Report", Rect(100, 120, 641, 480), "Report", false},
      {"untitled element, unnamed window", "", bounds, "", true},
      {"untitled element, named window", "", bounds, "Report", false},
      {"titled element, unnamed window", "Report", bounds, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    addEditorWindow(c.accessibilityTitle, c.accessibilityBounds);
    VumoAppProxy app(sim, kPid);
    auto proxy = app.windowWithWindowId(target(c.windowName, bounds));
    EXPECT_EQ(proxy != nullptr, c.matches);
    if (proxy) {
      EXPECT_EQ(proxy->title(), c.accessibilityTitle);
    }
    EXPECT_EQ(app.focusWindow(target(c.windowName, bounds)), c.matches);
  }
}

TEST_F(WindowModelTest, OfTwoIdenticalWindowsTheFirstInTheApplicationsOrderIsFound) {
  const Rect bounds(10, 10, 300, 200);
  addEditorWindow("Twin", bounds, "behind");
  addEditorWindow("Twin", bounds, "front");  // added last, so first in front-to-back order
  auto proxy = VumoAppProxy(sim, kPid).windowWithWindowId(target("Twin", bounds));
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->subrole(), "front");
}

TEST_F(WindowModelTest, WithoutAccessibilityTrustNothingIsFoundAndReadsGiveDefaults) {
  const Rect bounds(10, 10, 300, 200);
  addEditorWindow("Doc", bounds);
  VumoAppProxy app(sim, kPid);
  std::vector<AXElementPtr> elements;
  ASSERT_EQ(app.app()->copyAttributeValues(ax::kWindows, 0, 10, &elements), AXError::Success);
  VumoWindowProxy proxy(sim, elements.at(0));
  sim->setTrusted(false);
  EXPECT_FALSE(app.windowWithWindowId(target("Doc", bounds)));
  EXPECT_FALSE(app.focusWindow(target("Doc", bounds)));
  EXPECT_EQ(proxy.title(), "");
  EXPECT_FALSE(proxy.isWindowMinimized());
  EXPECT_EQ(proxy.size(), Size{});
}

struct GeometryReadCase {
  const char* what;
  const char* attribute;
  std::optional<AXValue> value;  // nullopt: the element has no such attribute
  const char* logLine;
};

TEST_F(WindowModelTest, TopLeftAndSizeFallBackToZeroAndSayWhy) {
  const GeometryReadCase cases[] = {
      {"no position", ax::kPosition, std::nullopt, "could not get window topLeft"},
      {"position of another kind", ax::kPosition, AXValue{std::string("12,34")}, "could not decode topLeft"},
      {"no size", ax::kSize, std::nullopt, "could not get window size"},
      {"size of another kind", ax::kSize, AXValue{Point{1, 2}}, "could not decode size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const uint32_t number = addEditorWindow("Doc", Rect(30, 40, 300, 200));
    sim->updateWindow(number, [&](SimWindow& w) { w.axOverrides[c.attribute] = c.value; });
    test_log::LogCapture log;
    std::vector<AXElementPtr> elements;
    ASSERT_EQ(VumoAppProxy(sim, kPid).app()->copyAttributeValues(ax::kWindows, 0, 10, &elements), AXError::Success);
    VumoWindowProxy proxy(sim, elements.at(0));
    const Rect frame = proxy.frame();
    if (std::string(c.attribute) == ax::kPosition) {
      EXPECT_EQ(frame, Rect(0, 0, 300, 200));
    } else {
      EXPECT_EQ(frame, Rect(30, 40, 0, 0));
    }
    EXPECT_TRUE(log.waitForLine("WindowProxy", c.logLine));
  }
}

TEST_F(WindowModelTest, DeskBoundsTurnSecondaryScreensTopLeftAndLeaveWindowsAlone) {
  const auto displays = sim->displays().displays();
  ASSERT_EQ(displays.size(), 2u);

  VumoWindow main;
  main.setIsScreen(true);
  main.setWindowID(kMainDisplay);
  main.setWindowBounds(findDisplay(displays, kMainDisplay)->frame);
  EXPECT_TRUE(main.isMainScreen(*sim));
  EXPECT_EQ(main.deskBounds(*sim), Rect(0, 0, 1920, 1080));

  VumoWindow above;
  above.setIsScreen(true);
  above.setWindowID(kDisplayAbove);
  above.setWindowBounds(findDisplay(displays, kDisplayAbove)->frame);
  EXPECT_EQ(above.windowBounds(), Rect(0, 1080, 1600, 900)) << "frame y = height of the main display";
  EXPECT_FALSE(above.isMainScreen(*sim));
  EXPECT_EQ(above.deskBounds(*sim), Rect(0, -900, 1600, 900));

  VumoWindow window;
  window.setWindowID(77);
  window.setWindowBounds(Rect(5, 6, 70, 80));
  window.setDeskBounds(Rect(1, 2, 3, 4));
  EXPECT_EQ(window.deskBounds(*sim), Rect(5, 6, 70, 80));
  EXPECT_FALSE(window.isMainScreen(*sim));
}

TEST_F(WindowModelTest, FullScreenMeansTheSizeOfSomeDisplay) {
  VumoWindow w;
  w.setWindowBounds(Rect(0, -900, 1600, 900));
  EXPECT_TRUE(w.isFullScreen(*sim));
  w.setWindowBounds(Rect(300, 300, 1920, 1080));
  EXPECT_TRUE(w.isFullScreen(*sim)) << "the origin does not count";
  w.setWindowBounds(Rect(0, 0, 1920, 1079));
  EXPECT_FALSE(w.isFullScreen(*sim));

  addEditorWindow("Slides", Rect(0, 0, 1600, 900));
  auto proxy = VumoAppProxy(sim, kPid).windowWithWindowId(target("Slides", Rect(0, 0, 1600, 900)));
  ASSERT_TRUE(proxy);
  EXPECT_TRUE(proxy->isMatchScreen());
}

TEST_F(WindowModelTest, ApplicationActionsReachTheWorkspaceAndShowInANewProxy) {
  const Rect bounds(10, 10, 300, 200);
  const uint32_t doc = addEditorWindow("Doc", bounds);
  addApplication(7, "Other", true);
  const uint32_t other = addWindowOf(7, "Other", Rect(0, 0, 500, 500));

  EXPECT_FALSE(VumoAppProxy(sim, kPid).isActive());
  EXPECT_TRUE(VumoAppProxy(sim, kPid).hide());
  VumoAppProxy hidden(sim, kPid);
  EXPECT_TRUE(hidden.isHidden());
  EXPECT_FALSE(sim->window(doc)->onScreen);
  auto proxy = hidden.windowWithWindowId(target("Doc", bounds));
  ASSERT_TRUE(proxy);
  EXPECT_FALSE(proxy->isVisible());
  EXPECT_FALSE(VumoWindowProxy::isVisible(true)(*proxy));

  EXPECT_TRUE(hidden.show());
  EXPECT_FALSE(VumoAppProxy(sim, kPid).isHidden());
  EXPECT_TRUE(VumoAppProxy(sim, kPid).windowWithWindowId(target("Doc", bounds))->isVisible());

  EXPECT_TRUE(VumoAppProxy(sim, kPid).focus());
  VumoAppProxy active(sim, kPid);
  EXPECT_TRUE(active.isActive());
  EXPECT_FALSE(VumoAppProxy(sim, 7).isActive());
  EXPECT_EQ(active.name(), "Editor");
  EXPECT_EQ(active.bundleIdentifier(), "org.example.Editor");
  EXPECT_EQ(active.processIdentifier(), kPid);

  // Focusing a window raises it and activates its process.
  EXPECT_TRUE(sim->raiseWindow(other));
  auto otherProxy = VumoAppProxy(sim, 7).windowWithWindowId(target("Other", Rect(0, 0, 500, 500)));
  ASSERT_TRUE(otherProxy);
  EXPECT_TRUE(VumoAppProxy(sim, kPid).windowWithWindowId(target("Doc", bounds))->focusWindow());
  EXPECT_EQ(sim->windowList().windowList(0).front().number, doc);
  EXPECT_TRUE(VumoAppProxy(sim, kPid).isActive());

  EXPECT_TRUE(VumoAppProxy(sim, 7).terminate({{"force", true}}));
  EXPECT_FALSE(VumoAppProxy(sim, 7).runningApplication());
  test_log::LogCapture log;
  EXPECT_FALSE(otherProxy->focusWindow()) << "its window is gone";
  EXPECT_TRUE(log.waitForLine("WindowProxy", "ERROR: Could not change focus to window"));
}

TEST_F(WindowModelTest, AProcessWithoutApplicationGivesAnInertProxy) {
  VumoAppProxy none(sim, 0);
  EXPECT_FALSE(none.runningApplication());
  EXPECT_EQ(none.title(), "");
  EXPECT_EQ(none.processIdentifier(), 0);
  EXPECT_FALSE(none.isActive() || none.isHidden() || none.isTerminated());
  EXPECT_FALSE(none.icon());
  EXPECT_FALSE(none.activate() || none.focus() || none.show() || none.hide() || none.terminate({}));
  EXPECT_FALSE(none.windowWithWindowId(target("", Rect())));
}

}  // namespace
