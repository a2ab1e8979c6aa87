// Batches share one reading of the windows for as long as none changed: every kind of change a reading
// holds must reach the next batch.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/x11_backend_fixture.h"
#include "support/x_tools.h"
#include "vumo_test/test_client.h"
#include "vumo_test/wait_until.h"
#include "vumo_test/x_connection.h"
#include "vumo_test/x_session.h"

using namespace vumo::capture;
using namespace vumo::capture::test_x11;
using vumo::test::waitUntil;

namespace {

// The window list as one batch reads it.
std::vector<WindowInfo> batchList(Platform& platform) {
  const auto batch = platform.beginQueryBatch();
  return platform.windowList().windowList(window_list_option::kAll);
}

std::optional<WindowInfo> find(const std::vector<WindowInfo>& list, uint32_t number) {
  const auto it = std::find_if(list.begin(), list.end(), [number](const WindowInfo& w) { return w.number == number; });
  return it == list.end() ? std::nullopt : std::optional<WindowInfo>(*it);
}

long position(const std::vector<WindowInfo>& list, uint32_t number) {
  return std::find_if(list.begin(), list.end(), [number](const WindowInfo& w) { return w.number == number; }) -
         list.begin();
}

TEST_F(X11BackendTest, BatchesSeeEveryChangeOfTheWindowsAfterAReadingWasShared) {
  auto first = launch(clientOptions("Reading One", 0xff0000, 100, 100, 300, 200));
  auto second = launch(clientOptions("Reading Two", 0x00ff00, 200, 150, 300, 200));
  const uint32_t one = first->window(), two = second->window();
  vumo::test::XConnection x(session->display());
  const std::string display = session->display();
  const auto frameOf = [&](uint32_t w) { return test_x::xwininfoRect(display, x.frame(w)); };
  const auto sh = [&](const std::string& command) { test_x::run(display, command); };

  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<bool(const std::vector<WindowInfo>&)> seen;
  };
  const std::vector<Change> changes = {
      {"title", [&] { first->send("title Renamed One"); },
       [&](const auto& l) { return find(l, one) && find(l, one)->name == "Renamed One"; }},
      {"move", [&] { first->send("move 400 300"); },
       [&](const auto& l) { return find(l, one) && find(l, one)->bounds == frameOf(one) && frameOf(one).x() >= 400; }},
      {"resize", [&] { first->send("resize 360 240"); },
       [&](const auto& l) { return find(l, one) && find(l, one)->bounds == frameOf(one); }},
      {"raise", [&] { sh("xdotool windowactivate --sync " + std::to_string(one)); },
       [&](const auto& l) { return position(l, one) < position(l, two); }},
      {"restack back", [&] { sh("xdotool windowactivate --sync " + std::to_string(two)); },
       [&](const auto& l) { return position(l, two) < position(l, one); }},
      {"opacity", [&] { sh("xprop -id " + std::to_string(one) +
                           " -f _NET_WM_WINDOW_OPACITY 32c -set _NET_WM_WINDOW_OPACITY 0x7fffffff"); },
       [&](const auto& l) { return find(l, one) && std::abs(find(l, one)->alpha - 0.5) < 0.01; }},
      {"minimise", [&] { sh("xdotool windowminimize " + std::to_string(one)); },
       [&](const auto& l) { return find(l, one) && !find(l, one)->onScreen && find(l, one)->minimized; }},
      {"restore", [&] { sh("xdotool windowactivate " + std::to_string(one)); },
       [&](const auto& l) { return find(l, one) && find(l, one)->onScreen && !find(l, one)->minimized; }},
      {"gone", [&] { second.reset(); }, [&](const auto& l) { return !find(l, two); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // A reading is shared before each change, so that only a notice of the change can replace it.
    ASSERT_TRUE(find(batchList(*platform), one));
    ASSERT_TRUE(find(batchList(*platform), one));
    change.make();
    EXPECT_TRUE(waitUntil([&] { return change.seen(batchList(*platform)); }));
    EXPECT_TRUE(change.seen(platform->windowList().windowList(window_list_option::kAll))) << "outside a batch";
  }
  // A window that comes after a shared reading is listed too.
  ASSERT_TRUE(find(batchList(*platform), one));
  auto third = launch(clientOptions("Reading Three", 0x0000ff, 500, 100, 200, 200));
  EXPECT_TRUE(waitUntil([&] { return find(batchList(*platform), third->window()).has_value(); }));
}

}  // namespace

namespace {

// Leaves a desktop picture of one colour on the root, as a wallpaper setter does, or none.
void setDesktopPicture(const vumo::test::XConnection& x, std::optional<uint32_t> rgb) {
  xcb_connection_t* c = x.get();
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_XROOTPMAP_ID"), nullptr);
  ASSERT_TRUE(atom);
  if (!rgb) {
    xcb_delete_property(c, x.root(), atom->atom);
  } else {
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pixmap, x.root(), 64, 64);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &*rgb);
    const xcb_rectangle_t all{0, 0, 64, 64};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
    xcb_free_gc(c, gc);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x.root(), atom->atom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
  }
  free(atom);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

TEST(X11DesktopPicture, ACompositionShowsTheDesktopPictureOfTheMoment) {
  // A session of its own: the other tests expect a black desktop.
  auto session = vumo::test::XSession::start();
  auto platform = x11::createX11Platform(session->display().c_str());
  ASSERT_TRUE(platform);
  vumo::test::XConnection x(session->display());
  // A corner of the bare desktop: no window in the session.
  const auto corner = [&] { return pixelAt(platform->windowImages().composedImage({}, Rect(0, 0, 32, 32)), {10, 10}); };
  const std::optional<uint32_t> pictures[] = {0xff0000, 0x0000ff, std::nullopt, 0x00ff00};
  for (const auto& rgb : pictures) {
    SCOPED_TRACE(rgb ? *rgb : 0u);
    // A composition first, so that a picture read before the change is kept.
    corner();
    setDesktopPicture(x, rgb);
    const uint32_t expected = rgb ? 0xff000000u | *rgb : 0xff000000u;
    EXPECT_TRUE(waitUntil([&] { return corner() == expected; }));
  }
}

}  // namespace
