#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "capture/display_layout.h"
#include "capture/no_display/no_display_platform.h"
#include "capture/x11/net_wm_icon_x11.h"
#include "capture/xdg/xdg_applications.h"
#include "vumo_test/temp_dir.h"

using namespace vumo::capture;
namespace fs = std::filesystem;

namespace {

TEST(DisplayLayout, AnchorsBothConventionsAtThePrimaryMonitor) {
  // The primary monitor sits right of another one and is shorter than it.
  const DisplayLayout layout({Monitor{11, Rect(0, 0, 1280, 1024), false},
                              Monitor{22, Rect(1280, 100, 1920, 1080), true, 2.0}});
  const auto& displays = layout.displays();
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].id, 11u) << "the system's order is kept";
  EXPECT_FALSE(displays[0].isMain);
  EXPECT_TRUE(displays[1].isMain);
  EXPECT_EQ(mainDisplay(displays)->id, 22u);
  EXPECT_EQ(displays[1].bounds, Rect(0, 0, 1920, 1080));
  EXPECT_EQ(displays[1].frame, Rect(0, 0, 1920, 1080));
  EXPECT_EQ(displays[1].backingScaleFactor, 2.0);
  EXPECT_EQ(displays[0].bounds, Rect(-1280, -100, 1280, 1024));
  EXPECT_EQ(displays[0].frame, Rect(-1280, 1080 + 100 - 1024, 1280, 1024));

  EXPECT_EQ(layout.toGlobal(Rect(1300, 150, 10, 10)), Rect(20, 50, 10, 10));
  EXPECT_EQ(layout.toNative(Rect(20, 50, 10, 10)), Rect(1300, 150, 10, 10));
  EXPECT_EQ(layout.toScreen(Point{1280, 100}), (Point{0, 1080})) << "top-left corner of the main display";
  EXPECT_EQ(layout.toScreen(Point{1290, 1180}), (Point{10, 0}));

  const DisplayLayout noPrimary({Monitor{5, Rect(10, 10, 100, 100), false}, Monitor{6, Rect(0, 0, 5, 5), false}});
  EXPECT_EQ(mainDisplay(noPrimary.displays())->id, 5u) << "without a primary monitor the first is main";
  EXPECT_FALSE(mainDisplay(DisplayLayout({}).displays()));
}

class TempTree {
 public:
  std::string path(const std::string& relative) const { return (root_ / relative).string(); }
  void write(const std::string& relative, const std::string& text) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }
  // A size x size PNG of one straight-alpha colour.
  void writePng(const std::string& relative, int size, uint8_t r, uint8_t g, uint8_t b, uint8_t a) const {
    fs::create_directories((root_ / relative).parent_path());
    std::vector<uint8_t> rgba;
    for (int i = 0; i < size * size; ++i) rgba.insert(rgba.end(), {r, g, b, a});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = size;
    image.height = size;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, path(relative).c_str(), 0, rgba.data(), 0, nullptr));
  }

 private:
  vumo::test::TempDir dir_{"vumo-xdg"};
  fs::path root_ = dir_.path();
};

TEST(XdgApplications, FindsEntriesByNameOrFileAndTheirLargestIcon) {
  TempTree home, system;
  home.write("applications/hidden.desktop", "[Desktop Entry]\nName=Painter\nHidden=true\n");
  system.write("applications/org.example.Painter.desktop",
               "[Desktop Entry]\nName[de]=Maler\nName = Painter\nIcon=painter\n[Desktop Action new]\nName=Other\n");
  system.write("applications/sub/notes.desktop", "[Desktop Entry]\nName=Notes\nIcon=" + system.path("notes.png") + "\n");
  system.write("applications/broken.desktop", "[Desktop Entry]\nName=Broken\nIcon=../../etc/passwd\n");
  system.writePng("icons/hicolor/32x32/apps/painter.png", 32, 255, 0, 0, 255);
  system.writePng("icons/hicolor/128x128/apps/painter.png", 128, 0, 0, 255, 128);
  system.writePng("notes.png", 16, 0, 255, 0, 255);

  XdgApplications apps({home.path(""), system.path("")});
  EXPECT_EQ(apps.desktopEntryFor("Painter"), system.path("applications/org.example.Painter.desktop"))
      << "hidden entries and other groups do not count";
  EXPECT_EQ(apps.desktopEntryFor("notes"), system.path("applications/sub/notes.desktop")) << "by file name";
  EXPECT_FALSE(apps.desktopEntryFor("Maler"));
  EXPECT_FALSE(apps.desktopEntryFor("Other"));
  EXPECT_FALSE(apps.desktopEntryFor(""));

  auto icon = apps.iconForFile(*apps.desktopEntryFor("Painter"));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width(), 128);
  EXPECT_EQ(icon->pixel(5, 5), 0x80000080u) << "half-transparent blue, premultiplied";
  auto notes = apps.iconForFile(*apps.desktopEntryFor("Notes"));
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->pixel(0, 0), 0xff00ff00u);
  EXPECT_FALSE(apps.iconForFile(*apps.desktopEntryFor("Broken"))) << "icon names never walk folders";
  EXPECT_FALSE(apps.iconForFile(system.path("missing.desktop")));
}

TEST(XdgApplications, ScalableSvgIconsAreRenderedAndFilesThatAreNoImageGiveNone) {
  TempTree system;
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
      "<rect width='10' height='10' fill='#ff0000'/></svg>";
  system.write("applications/vector.desktop", "[Desktop Entry]\nName=Vector\nIcon=vector\n");
  system.write("icons/hicolor/scalable/apps/vector.svg", svg);
  system.write("applications/fake.desktop", "[Desktop Entry]\nName=Fake\nIcon=fake\n");
  system.write("icons/hicolor/48x48/apps/fake.png", "this is no PNG");
  system.write("applications/fakesvg.desktop", "[Desktop Entry]\nName=FakeSvg\nIcon=" + system.path("x.svg") + "\n");
  system.write("x.svg", "<not svg");
  system.write("applications/loop.desktop", "[Desktop Entry]\nName=Loop\nIcon=" + system.path("applications/loop.desktop") + "\n");

  XdgApplications apps({system.path("")});
  auto icon = apps.iconForFile(*apps.desktopEntryFor("Vector"));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width(), 256);
  EXPECT_EQ(icon->height(), 256);
  EXPECT_EQ(icon->pixel(128, 128), 0xffff0000u);
  EXPECT_FALSE(apps.iconForFile(*apps.desktopEntryFor("Fake")));
  EXPECT_FALSE(apps.iconForFile(*apps.desktopEntryFor("FakeSvg")));
  EXPECT_FALSE(apps.iconForFile(*apps.desktopEntryFor("Loop"))) << "an icon that is a desktop entry is none";
}

std::vector<uint32_t> iconEntry(uint32_t w, uint32_t h, uint32_t argb) {
  std::vector<uint32_t> v = {w, h};
  v.resize(2 + size_t(w) * h, argb);
  return v;
}

std::vector<uint32_t> joined(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(NetWmIcon, TakesTheLargestWholeEntryAndStopsAtDataThatLies) {
  struct Case {
    const char* what;
    std::vector<uint32_t> value;
    int expectedSide;  // 0: no icon
  };
  const std::vector<uint32_t> truncated = {64, 64, 0xffffffffu, 0xffffffffu};
  const Case cases[] = {
      {"empty", {}, 0},
      {"only a size", {16, 16}, 0},
      {"claims more pixels than it has", truncated, 0},
      {"largest of two", joined({iconEntry(16, 16, 0xff0000ffu), iconEntry(32, 32, 0xff0000ffu)}), 32},
      {"a lying entry after a good one", joined({iconEntry(8, 8, 0xff0000ffu), truncated}), 8},
      {"absurd size", joined({iconEntry(8, 8, 0xff0000ffu), {100000, 100000}}), 8},
      {"zero size", joined({{0, 5}, iconEntry(8, 8, 0xff0000ffu)}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto icon = x11::largestNetWmIcon(c.value);
    if (c.expectedSide == 0) {
      EXPECT_FALSE(icon);
      continue;
    }
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), c.expectedSide);
  }
  auto translucent = x11::largestNetWmIcon(iconEntry(2, 2, 0x80ff4000u));
  ASSERT_TRUE(translucent);
  EXPECT_EQ(translucent->pixel(1, 1), 0x80802000u) << "straight alpha becomes premultiplied";
}

TEST(NetWmIcon, TakesTheSmallestEntryThatCoversTheBoundElseTheLargest) {
  const auto value = joined({iconEntry(16, 16, 0xff0000ffu), iconEntry(128, 128, 0xff0000ffu),
                             iconEntry(32, 32, 0xff0000ffu), iconEntry(64, 64, 0xff0000ffu),
                             {65536, 65536, 0xffffffffu}});
  struct Case {
    Size bound;
    int expectedSide;
  };
  const Case cases[] = {{{64, 64}, 64}, {{40, 40}, 64}, {{10, 10}, 16}, {{200, 200}, 128}, {{64, 100}, 128}};
  for (const auto& c : cases) {
    auto icon = x11::nearestNetWmIcon(value, c.bound);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), c.expectedSide) << c.bound.width << " x " << c.bound.height;
  }
  EXPECT_FALSE(x11::nearestNetWmIcon({65536, 65536, 1, 2, 3}, Size{64, 64})) << "a claimed 65536 x 65536 icon";
}

TEST(NoDisplayPlatform, OffersNothingToCapture) {
  auto platform = createNoDisplayPlatform();
  EXPECT_TRUE(platform->displays().displays().empty());
  EXPECT_FALSE(platform->displays().displayImage(1));
  EXPECT_TRUE(platform->windowList().windowList(window_list_option::kExcludeDesktopElements).empty());
  EXPECT_FALSE(platform->windowImages().screenAreaImage(Rect(0, 0, 10, 10)));
  EXPECT_FALSE(platform->cursor().currentCursor());
  EXPECT_FALSE(platform->accessibility().isProcessTrusted());
  std::vector<AXElementPtr> windows;
  EXPECT_EQ(platform->accessibility().createApplication(1)->copyAttributeValues(ax::kWindows, 0, 100, &windows),
            AXError::APIDisabled);
  EXPECT_FALSE(platform->workspace().runningApplication(getpid()));
}

}  // namespace
