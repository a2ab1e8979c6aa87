#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "process_table.h"
#include "vumo_test/test_client.h"
#include "vumo_test/wait_until.h"
#include "vumo_test/x_connection.h"
#include "vumo_test/x_session.h"

using namespace vumo::test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// A window's rectangle in root coordinates.
Rect rootRect(const XConnection& x, uint32_t window) {
  std::unique_ptr<xcb_get_geometry_reply_t, FreeDeleter> geometry(
      xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
  std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter> origin(xcb_translate_coordinates_reply(
      x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr));
  if (!geometry || !origin) return {};
  return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

// The colour at a point of a window, as the server holds it (no compositing: the window must be on top).
uint32_t pixelAt(const XConnection& x, uint32_t window, int px, int py) {
  std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> image(xcb_get_image_reply(
      x.get(),
      xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(px), static_cast<int16_t>(py), 1,
                    1, ~0u),
      nullptr));
  if (!image || xcb_get_image_data_length(image.get()) < 4) return 0xdeadbeef;
  uint32_t pixel = 0;
  std::memcpy(&pixel, xcb_get_image_data(image.get()), 4);
  return pixel & 0xffffffu;
}

std::string bytes(const char* text, size_t size) { return std::string(text, size); }

class TestClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = sharedXSession();
    x_ = std::make_unique<XConnection>(session_->display());
  }
  std::shared_ptr<XSession> session_;
  std::unique_ptr<XConnection> x_;
};

}  // namespace

TEST_F(TestClientTest, WindowHasThePropertiesAskedFor) {
  TestClientOptions options;
  options.title = "Größe – テスト";
  options.wmClass = "FixtureClass";
  options.instance = "fixture-instance";
  options.rgb = 0x20c040;
  options.x = 210;
  options.y = 160;
  options.width = 300;
  options.height = 200;
  options.above = true;
  options.opacity = 0.5;
  options.iconSize = 16;
  const auto client = TestClient::launch(*session_, options);
  const uint32_t w = client->window();

  EXPECT_EQ(x_->bytesProperty(w, "_NET_WM_NAME"), options.title);
  EXPECT_EQ(x_->bytesProperty(w, "WM_NAME"), options.title);
  EXPECT_EQ(x_->bytesProperty(w, "WM_CLASS"), bytes("fixture-instance\0FixtureClass\0", 30));
  EXPECT_THAT(x_->property32(w, "_NET_WM_PID"), ElementsAre(static_cast<uint32_t>(client->pid())));
  EXPECT_THAT(x_->property32(w, "_NET_WM_WINDOW_TYPE"), ElementsAre(x_->atom("_NET_WM_WINDOW_TYPE_NORMAL")));
  EXPECT_THAT(x_->property32(w, "_NET_WM_STATE"), Contains(x_->atom("_NET_WM_STATE_ABOVE")));
  EXPECT_THAT(x_->property32(w, "_NET_WM_WINDOW_OPACITY"),
              ElementsAre(static_cast<uint32_t>(std::llround(0.5 * 0xffffffffu))));
  EXPECT_THAT(x_->property32(w, "WM_PROTOCOLS"), ElementsAre(x_->atom("WM_DELETE_WINDOW")));
  const auto icon = x_->property32(w, "_NET_WM_ICON");
  ASSERT_EQ(icon.size(), 2u + 16u * 16u);
  EXPECT_EQ(icon[0], 16u);
  EXPECT_EQ(icon[1], 16u);
  EXPECT_EQ(icon[2], 0xff20c040u);
  EXPECT_EQ(icon.back(), 0xff20c040u);

  EXPECT_EQ(rootRect(*x_, x_->frame(w)).x, 210) << "the frame stands where the client asked";
  EXPECT_EQ(rootRect(*x_, x_->frame(w)).y, 160);
  EXPECT_EQ(rootRect(*x_, w).width, 300);
  EXPECT_EQ(rootRect(*x_, w).height, 200);
  EXPECT_EQ(pixelAt(*x_, w, 150, 100), 0x20c040u);
}

TEST_F(TestClientTest, DockWithoutPidIsManagedToo) {
  TestClientOptions options;
  options.type = "dock";
  options.setPid = false;
  const auto client = TestClient::launch(*session_, options);
  EXPECT_TRUE(x_->isManaged(client->window()));
  EXPECT_TRUE(x_->property32(client->window(), "_NET_WM_PID").empty());
  EXPECT_THAT(x_->property32(client->window(), "_NET_WM_WINDOW_TYPE"), ElementsAre(x_->atom("_NET_WM_WINDOW_TYPE_DOCK")));
  EXPECT_TRUE(x_->property32(client->window(), "_NET_WM_WINDOW_OPACITY").empty()) << "opaque windows set none";
}

TEST_F(TestClientTest, CommandsChangeTheWindow) {
  TestClientOptions options;
  options.x = 120;
  options.y = 110;
  const auto client = TestClient::launch(*session_, options);
  const uint32_t w = client->window();

  client->send("title Renamed window");
  EXPECT_EQ(x_->bytesProperty(w, "_NET_WM_NAME"), "Renamed window");
  EXPECT_EQ(x_->bytesProperty(w, "WM_NAME"), "Renamed window");

  client->send("color ff8000");
  EXPECT_EQ(pixelAt(*x_, w, 10, 10), 0xff8000u);

  client->send("resize 200 120");
  EXPECT_TRUE(waitUntil([&] { return rootRect(*x_, w).width == 200 && rootRect(*x_, w).height == 120; }))
      << rootRect(*x_, w);
  EXPECT_TRUE(waitUntil([&] { return pixelAt(*x_, w, 190, 110) == 0xff8000u; })) << "the new area is painted";

  client->send("move 400 300");
  EXPECT_TRUE(waitUntil([&] {
    const Rect frame = rootRect(*x_, x_->frame(w));
    return frame.x == 400 && frame.y == 300;
  })) << rootRect(*x_, x_->frame(w));

  EXPECT_THROW(client->send("color nope"), std::runtime_error);
  EXPECT_THROW(client->send("jump 1 2"), std::runtime_error);
  EXPECT_THROW(client->send("two\nlines"), std::invalid_argument);
  client->send("title still answering");
  EXPECT_EQ(x_->bytesProperty(w, "_NET_WM_NAME"), "still answering");
}

TEST_F(TestClientTest, ClientEndsOnQuitAndOnWmDeleteWindow) {
  const auto quitting = TestClient::launch(*session_);
  quitting->send("quit");
  EXPECT_TRUE(waitUntil([&] { return quitting->hasExited(); }));
  EXPECT_TRUE(waitUntil([&] { return !x_->exists(quitting->window()); }));

  const auto closed = TestClient::launch(*session_);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = closed->window();
  message.type = x_->atom("WM_PROTOCOLS");
  message.data.data32[0] = x_->atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(x_->get(), 0, closed->window(), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(x_->get());
  EXPECT_TRUE(waitUntil([&] { return closed->hasExited(); }));
  EXPECT_THROW(closed->send("title too late"), std::runtime_error);
}

TEST_F(TestClientTest, DestructorEndsTheProcessAndTheWindowLeavesTheClientList) {
  auto client = TestClient::launch(*session_);
  const uint32_t w = client->window();
  const pid_t pid = client->pid();
  EXPECT_TRUE(isAlive(pid));
  EXPECT_THAT(x_->clientList(), Contains(w));
  client.reset();
  EXPECT_FALSE(isAlive(pid));
  EXPECT_THAT(x_->clientList(), Not(Contains(w)));
}

TEST_F(TestClientTest, ManyClientsAtOnceAreAllManaged) {
  std::vector<std::unique_ptr<TestClient>> clients;
  for (int i = 0; i < 8; ++i) {
    TestClientOptions options;
    options.title = "client " + std::to_string(i);
    options.x = 20 + 40 * i;
    clients.push_back(TestClient::launch(*session_, options));
  }
  const auto listed = x_->clientList();
  for (const auto& client : clients) {
    EXPECT_THAT(listed, Contains(client->window()));
    EXPECT_NE(x_->frame(client->window()), client->window());
  }
}
