#include "capture/x11/root_background_x11.h"

#include <xcb/composite.h>
#include <xcb/xfixes.h>

#include <algorithm>

#include "capture/x11/x11_connection.h"
#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {

namespace {
// The input kind of the shape extension's regions, which xfixes sets.
constexpr uint8_t kInputShape = 2;
}  // namespace

RootBackgroundX11::RootBackgroundX11(X11Connection& connection) : connection_(connection) {}

RootBackgroundX11::~RootBackgroundX11() { release(); }

void RootBackgroundX11::release() {
  xcb_connection_t* c = connection_.get();
  if (pixmap_ != XCB_NONE) xcb_free_pixmap(c, pixmap_);
  if (window_ != XCB_NONE) xcb_destroy_window(c, window_);
  xcb_flush(c);
  pixmap_ = window_ = XCB_NONE;
}

bool RootBackgroundX11::build(const Rect& rootArea) {
  xcb_connection_t* c = connection_.get();
  if (unavailable_ || !connection_.hasComposite() || !connection_.hasXfixes()) return false;
  window_ = xcb_generate_id(c);
  // Override-redirect: the window manager leaves it alone and lists it nowhere.
  const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, connection_.root(), static_cast<int16_t>(rootArea.x()),
                    static_cast<int16_t>(rootArea.y()), static_cast<uint16_t>(rootArea.width()),
                    static_cast<uint16_t>(rootArea.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
  // Clicks on the desktop still reach the root (the window manager's menus).
  const xcb_xfixes_region_t empty = xcb_generate_id(c);
  xcb_xfixes_create_region(c, empty, 0, nullptr);
  xcb_xfixes_set_window_shape_region(c, window_, kInputShape, 0, 0, empty);
  xcb_xfixes_destroy_region(c, empty);
  // Manual: nothing of it is drawn onto the screen, whatever else redirects the root's windows.
  const auto redirect = xcb_composite_redirect_window_checked(c, window_, XCB_COMPOSITE_REDIRECT_MANUAL);
  xcb_map_window(c, window_);
  pixmap_ = xcb_generate_id(c);
  const auto named = xcb_composite_name_window_pixmap_checked(c, window_, pixmap_);
  const bool redirected = checkRequest(c, redirect) == 0;
  const bool isNamed = checkRequest(c, named) == 0;
  if (!redirected || !isNamed) {
    if (!isNamed) pixmap_ = XCB_NONE;
    release();
    unavailable_ = true;  // the server's answer will not change
    return false;
  }
  area_ = rootArea;
  return true;
}

std::optional<RootBackgroundX11::Picture> RootBackgroundX11::picture(const Rect& rootArea) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (window_ != XCB_NONE && !(area_ == rootArea)) release();
  if (window_ == XCB_NONE && !build(rootArea)) return std::nullopt;
  // A parent-relative background is not repainted when the root's changes: paint it again for this use.
  // What reads the pixmap next comes later on the same connection, so it sees the new paint.
  xcb_clear_area(connection_.get(), 0, window_, 0, 0, 0, 0);
  return Picture{pixmap_, area_, connection_.rootDepth()};
}

uint64_t RootBackgroundX11::changes(const Rect& rootArea) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (window_ != XCB_NONE && area_ == rootArea && !samples_.empty() && now - lastLook_ < kLookEvery) return changes_;
  lastLook_ = now;
  if (window_ != XCB_NONE && !(area_ == rootArea)) release();
  if (window_ == XCB_NONE && !build(rootArea)) return changes_;
  // Tiles start at the root's origin: a corner block holds one whole of any small tile.
  constexpr int kSide = 64;
  const int w = std::min(kSide, static_cast<int>(area_.width())),
            h = std::min(kSide, static_cast<int>(area_.height()));
  const int places[][2] = {{0, 0}, {static_cast<int>(area_.width()) / 2, static_cast<int>(area_.height()) / 2}};
  xcb_connection_t* c = connection_.get();
  std::vector<uint8_t> samples;
  for (const auto& [x, y] : places) {
    xcb_clear_area(c, 0, window_, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
                   static_cast<uint16_t>(h));
    auto image = takeReply<xcb_get_image_reply_t>(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
        xcb_get_image_reply);
    if (!image) return ++changes_;  // unreadable: count it as changed, so that it is painted whole
    const uint8_t* data = xcb_get_image_data(image.get());
    samples.insert(samples.end(), data, data + xcb_get_image_data_length(image.get()));
  }
  if (samples != samples_) ++changes_;
  samples_ = std::move(samples);
  return changes_;
}

}  // namespace vumo::capture::x11
