#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <set>
#include <thread>

#include "process_table.h"
#include "vumo_test/child_process.h"
#include "vumo_test/test_client.h"
#include "vumo_test/wait_until.h"
#include "vumo_test/x_connection.h"
#include "vumo_test/x_session.h"

using namespace vumo::test;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsSubsetOf;
using ::testing::MatchesRegex;

namespace {

// A bare window mapped by the test itself, never mapped again: the window manager must catch the first map.
uint32_t mapBareWindow(const XConnection& x) {
  const uint32_t window = xcb_generate_id(x.get());
  xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, window, x.root(), 10, 10, 64, 48, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(x.get(), window);
  xcb_flush(x.get());
  return window;
}

std::string windowManagerName(const XConnection& x) {
  const auto check = x.property32(x.root(), "_NET_SUPPORTING_WM_CHECK");
  if (check.empty()) return {};
  return x.bytesProperty(check[0], "_NET_WM_NAME").value_or("");
}

}  // namespace

TEST(XSession, RunsXvfbWithOpenboxAndStopsLeavingNoProcessBehind) {
  const std::vector<pid_t> before = childrenOf(::getpid());
  pid_t xvfb = 0, openbox = 0;
  {
    const auto session = XSession::start({800, 600, 24, true});
    xvfb = session->xvfbPid();
    openbox = session->windowManagerPid();
    EXPECT_THAT(session->display(), MatchesRegex(":[0-9]+"));
    EXPECT_TRUE(session->hasWindowManager());
    std::vector<pid_t> expected = before;
    expected.insert(expected.end(), {xvfb, openbox});
    EXPECT_THAT(childrenOf(::getpid()), ::testing::UnorderedElementsAreArray(expected));

    XConnection x(session->display());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data;
    EXPECT_EQ(screen->width_in_pixels, 800);
    EXPECT_EQ(screen->height_in_pixels, 600);
    EXPECT_EQ(screen->root_depth, 24);
    EXPECT_EQ(windowManagerName(x), "Openbox");
    EXPECT_TRUE(x.clientList().empty()) << "the readiness probe window must be gone";
  }
  EXPECT_FALSE(isAlive(xvfb));
  EXPECT_FALSE(isAlive(openbox));
  EXPECT_THAT(childrenOf(::getpid()), IsSubsetOf(before));
}

// Openbox missed a window mapped right after its start in about one start in five; start() must rule that out.
TEST(XSession, WindowsMappedRightAfterStartAreManaged) {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto session = XSession::start({640, 480, 24, true});
    XConnection x(session->display());
    const uint32_t bare = mapBareWindow(x);
    const auto client = TestClient::launch(*session);
    EXPECT_TRUE(waitUntil([&] { return x.isManaged(bare); })) << "a window mapped at once stayed unmanaged";
    EXPECT_TRUE(x.isManaged(client->window()));
  }
}

TEST(XSession, ParallelSessionsGetTheirOwnDisplays) {
  constexpr int kSessions = 4;
  std::vector<std::future<std::string>> started;
  for (int i = 0; i < kSessions; ++i) {
    started.push_back(std::async(std::launch::async, [] {
      const auto session = XSession::start({640, 480, 24, true});
      XConnection x(session->display());
      const uint32_t bare = mapBareWindow(x);
      if (!waitUntil([&] { return x.isManaged(bare); })) return std::string("unmanaged on ") + session->display();
      // Each session lives until all have started, so no two may share a display number.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return session->display();
    }));
  }
  std::set<std::string> displays;
  for (auto& result : started) displays.insert(result.get());
  for (const auto& display : displays) EXPECT_THAT(display, MatchesRegex(":[0-9]+"));
  EXPECT_EQ(displays.size(), static_cast<size_t>(kSessions));
}

TEST(XSession, RunsWithoutWindowManagerWhenAsked) {
  const auto session = XSession::start({640, 480, 24, false});
  EXPECT_FALSE(session->hasWindowManager());
  EXPECT_EQ(session->windowManagerPid(), 0);
  XConnection x(session->display());
  EXPECT_EQ(windowManagerName(x), "");
  const auto client = TestClient::launch(*session);
  EXPECT_EQ(x.parent(client->window()), x.root()) << "nobody reparents without a window manager";
}

TEST(XSession, FailedStartSaysWhatXvfbSaid) {
  try {
    XSession::start({640, 480, 7, true});
    FAIL() << "Xvfb accepted depth 7";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("Xvfb"));
    EXPECT_THAT(error.what(), HasSubstr("Couldn't add screen"));
  }
}

TEST(XSession, SharedSessionStartsOnceAndExportsItsDisplay) {
  const auto first = sharedXSession();
  const auto second = sharedXSession();
  EXPECT_EQ(first.get(), second.get());
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  EXPECT_EQ(std::getenv("DISPLAY"), first->display());
  XConnection x(first->display());
  EXPECT_EQ(windowManagerName(x), "Openbox");
}

// A test process that crashes runs no destructor; its session must end with it all the same.
TEST(XSession, SessionEndsWhenItsProcessDies) {
  ChildSpec spec{VUMO_SESSION_CRASH_HELPER};
  spec.captureOutput = true;
  ChildProcess helper = ChildProcess::spawn(spec);
  int xvfb = 0, openbox = 0;
  helper.readStdoutUntil([](const std::string& out) { return out.find('\n') != std::string::npos; }, 60s);
  const int got = std::sscanf(helper.out().c_str(), "%d %d", &xvfb, &openbox);
  ASSERT_TRUE(helper.waitForExit(60s)) << "the helper did not end";
  const int status = *helper.exitStatus();
  ASSERT_EQ(got, 2) << "the helper could not start a session";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(waitUntil([&] { return !isAlive(xvfb); })) << "Xvfb outlived its test process";
  EXPECT_TRUE(waitUntil([&] { return !isAlive(openbox); })) << "openbox outlived its test process";
}
