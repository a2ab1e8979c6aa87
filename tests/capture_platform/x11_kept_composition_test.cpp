// A composition kept between calls redraws only what changed: after every kind of change it must show
// what a composition made afresh shows.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "capture/platform.h"
#include "capture/x11/x11_platform.h"
#include "support/x_tools.h"
#include "vumo_test/test_client.h"
#include "vumo_test/wait_until.h"
#include "vumo_test/x_connection.h"
#include "vumo_test/x_session.h"

using namespace vumo::capture;
using vumo::test::TestClient;
using vumo::test::TestClientOptions;
using vumo::test::XConnection;

namespace {

// Used for the session's screen, the desktop picture and the composed rectangle alike, so the
// comparison covers the whole screen and the quarters fill it exactly.
constexpr int kWidth = 1920, kHeight = 1080;

// The server handles one connection's requests in order, so once this reply is back, everything
// sent earlier on the connection has been processed. The reply itself is of no interest and is
// only freed.
void sync(xcb_connection_t* c) { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// Fills a rectangle of a window, drawn by this process as one more client.
void paint(const XConnection& x, uint32_t window, uint32_t rgb, int left, int top, int width, int height) {
  // left and top count from the window's own corner, not the screen's, so a change keeps drawing
  // the right part after the window has moved.
  xcb_connection_t* c = x.get();
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &rgb);
  const xcb_rectangle_t r{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height)};
  xcb_poly_fill_rectangle(c, window, gc, 1, &r);
  xcb_free_gc(c, gc);
  // Without the wait the drawing could still sit in this connection's buffer while the platforms,
  // on connections of their own, already compose.
  sync(c);
}

// A desktop picture of four colours, as a wallpaper setter leaves it: a misplaced redraw shows.
void setQuarteredDesktopPicture(const XConnection& x) {
  xcb_connection_t* c = x.get();
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 24, pixmap, x.root(), kWidth, kHeight);
  const uint32_t colours[] = {0x203040, 0x405020, 0x602040, 0x206060};
  for (int i = 0; i < 4; ++i) {
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &colours[i]);
    // i % 2 picks the column and i / 2 the row: i = 1 starts at 960,0, i = 2 at 0,540 and i = 3 at
    // 960,540.
    const xcb_rectangle_t r{static_cast<int16_t>(i % 2 * kWidth / 2), static_cast<int16_t>(i / 2 * kHeight / 2),
                            kWidth / 2, kHeight / 2};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &r);
    xcb_free_gc(c, gc);
  }
  const uint32_t atom = x.atom("_XROOTPMAP_ID");
  // The property carries only the pixmap's id, not its pixels. The pixmap is therefore not freed
  // here; by default the server keeps it until the connection behind x closes, so x has to outlive
  // the compositions.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, x.root(), atom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
  sync(c);
}

TestClientOptions window(const std::string& title, uint32_t rgb, int left, int top, int width, int height) {
  TestClientOptions o;
  o.title = title;
  o.rgb = rgb;
  o.x = left, o.y = top, o.width = width, o.height = height;
  return o;
}

// Empty when equal, else where they first differ.
std::string difference(std::optional<Bitmap> kept, std::optional<Bitmap> fresh) {
  // A missing picture counts as a difference, even when both are missing; otherwise two failed
  // compositions would pass as equal.
  if (!kept || !fresh) return std::string("no picture from ") + (kept ? "the fresh one" : "the kept one");
  if (kept->width() != fresh->width() || kept->height() != fresh->height()) return "sizes differ";
  for (int y = 0; y < kept->height(); ++y) {
    const uint8_t* a = kept->data() + static_cast<size_t>(y) * kept->bytesPerRow();
    const uint8_t* b = fresh->data() + static_cast<size_t>(y) * fresh->bytesPerRow();
    // Only the visible width * 4 bytes of a row are compared: each bitmap steps by its own
    // bytesPerRow, and what lies past the last pixel is not part of the picture.
    if (std::memcmp(a, b, static_cast<size_t>(kept->width()) * 4) == 0) continue;
    // The search needs no bound at the row's end, because the memcmp above has already found a
    // differing byte in this row.
    int x = 0;
    while (std::memcmp(a + x * 4, b + x * 4, 4) == 0) ++x;
    std::ostringstream out;
    uint32_t was = 0, is = 0;
    std::memcpy(&was, a + x * 4, 4);
    std::memcpy(&is, b + x * 4, 4);
    // std::hex comes after the coordinates, so the position prints in decimal and the two pixel
    // values in hexadecimal.
    out << "at " << x << "," << y << std::hex << ": kept 0x" << was << ", fresh 0x" << is;
    return out.str();
  }
  return {};
}

TEST(X11KeptComposition, EveryCompositionShowsWhatOneMadeAfreshShowsWhileWindowsDrawMoveRestackAndGo) {
  // A session of its own: the desktop picture stays for the whole test.
  const auto session = vumo::test::XSession::start({kWidth, kHeight, 24, true});
  const std::string display = session->display();
  // The platform under test: this one instance lives through all changes and is the one whose
  // composition is kept between calls.
  const auto platform = x11::createX11Platform(display.c_str());
  ASSERT_TRUE(platform);
  XConnection x(display);
  setQuarteredDesktopPicture(x);

  auto under = TestClient::launch(*session, window("Under", 0x3366ff, 100, 100, 500, 400));
  auto over = TestClient::launch(*session, window("Over", 0xff6633, 400, 300, 500, 400));
  auto aside = TestClient::launch(*session, window("Aside", 0x33cc66, 1100, 150, 400, 300));
  // It lies across Under and Over on the screen but is taken out of the composed ids, so its own
  // drawing and its overlap must not upset the kept picture.
  TestClientOptions leftOutOptions = window("Left out", 0xcccc33, 300, 250, 600, 300);
  leftOutOptions.above = true;
  auto leftOut = TestClient::launch(*session, leftOutOptions);
  // Empty until a change launches them; they are declared out here because later changes draw in
  // them or close them.
  std::unique_ptr<TestClient> later, large;

  const Rect screen(0, 0, kWidth, kHeight);
  // What a composition of the screen without the left-out window keeps, front to back.
  const auto keptIds = [&] {
    // Read anew for each comparison, since the changes add, remove, hide and restack windows.
    std::vector<uint32_t> ids;
    for (const WindowInfo& w : platform->windowList().windowList(window_list_option::kOnScreenOnly)) {
      if (w.number != leftOut->window()) ids.push_back(w.number);
    }
    return ids;
  };
  const auto composeBoth = [&] {
    // Both compositions get the same list, read once; two readings could differ in windows or
    // order and show a difference that has nothing to do with keeping.
    const auto ids = keptIds();
    const auto kept = platform->windowImages().composedBitmap(ids, screen);
    // A platform made for this one call has no earlier composition to build on, so its picture is
    // the reference.
    return difference(kept, x11::createX11Platform(display.c_str())->windowImages().composedBitmap(ids, screen));
  };
  const auto xdotool = [&](const std::string& what, const TestClient& client) {
    test_x::run(display, "xdotool " + what + " " + std::to_string(client.window()));
  };

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  // The order matters: each change starts from the windows the ones before it left, and later,
  // large and over are valid only between their launch and their reset. The second paints at
  // 350,250 in Under, which was asked for at 100,100, so about 450,350 on the screen: inside Over,
  // which starts at 400,300.
  const std::vector<Change> changes = {
      {"a part of a window drawn", [&] { paint(x, under->window(), 0xffffff, 20, 30, 50, 40); }},
      {"drawn where a window above covers it", [&] { paint(x, under->window(), 0x000080, 350, 250, 100, 100); }},
      {"the left-out window drawn", [&] { paint(x, leftOut->window(), 0x800000, 0, 0, 200, 200); }},
      {"two windows drawn at once",
       [&] {
         // One window is painted from here and the other by its own client, in places apart from
         // each other, so the changed parts do not form one small rectangle.
         paint(x, aside->window(), 0x808080, 10, 10, 300, 20);
         over->send("color 22aa44");
       }},
      {"moved", [&] { under->send("move 900 500"); }},
      {"resized", [&] { aside->send("resize 500 200"); }},
      {"raised", [&] { xdotool("windowactivate --sync", *under); }},
      {"lowered again", [&] { xdotool("windowactivate --sync", *over); }},
      {"minimised", [&] { xdotool("windowminimize --sync", *aside); }},
      {"restored", [&] { xdotool("windowactivate --sync", *aside); }},
      {"drawn after its restore", [&] { paint(x, aside->window(), 0x00ffff, 40, 40, 60, 60); }},
      {"gone", [&] { over.reset(); }},
      {"a new one", [&] { later = TestClient::launch(*session, window("Later", 0x9933cc, 200, 600, 700, 300)); }},
      {"the new one drawn", [&] { paint(x, later->window(), 0x112233, 100, 100, 80, 80); }},
      // Changes over most of the screen.
      {"a large one", [&] { large = TestClient::launch(*session, window("Large", 0x445566, 50, 50, 1700, 950)); }},
      {"the large one drawn whole", [&] { large->send("color 665544"); }},
      {"a small part drawn after", [&] { paint(x, large->window(), 0xabcdef, 300, 300, 40, 40); }},
      {"the large one gone", [&] { large.reset(); }},
      {"a part drawn after it went", [&] { paint(x, under->window(), 0x0f0f0f, 5, 5, 30, 30); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Kept from before the change, so that only what the change brought is redrawn.
    composeBoth();
    change.make();
    // Holds the newest difference, so a failure tells the pixel that was still wrong when the wait
    // ran out.
    std::string last;
    // Clients and the window manager act in their own time, and something may change between the
    // two compositions of a pair, so a difference counts as a failure only if it lasts.
    EXPECT_TRUE(vumo::test::waitUntil([&] { return (last = composeBoth()).empty(); })) << last;
  }
}

}  // namespace
