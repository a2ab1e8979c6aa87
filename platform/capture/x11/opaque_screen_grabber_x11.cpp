#include "capture/x11/opaque_screen_grabber_x11.h"

#include <xcb/shm.h>

#include <algorithm>

#include "capture/x11/shm_segment_pool_x11.h"
#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {
namespace {

constexpr uint8_t kArgbDepth = 32;
constexpr uint8_t kRgbDepth = 24;

// Pixels [x0, x1) x [y0, y1) of the root.
struct PixelArea {
  int x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool covers(const PixelArea& o) const { return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1; }
  PixelArea within(const PixelArea& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

PixelArea placeOf(const OpaqueScreenGrabber::Layer& layer) {
  return {layer.x, layer.y, layer.x + layer.width, layer.y + layer.height};
}

struct Formats {
  xcb_render_pictformat_t root = 0;
  xcb_render_pictformat_t argb = 0;
};

bool isArgb(const xcb_render_pictforminfo_t& f) {
  const xcb_render_directformat_t& d = f.direct;
  return f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == kArgbDepth && d.alpha_mask == 0xff &&
         d.alpha_shift == 24 && d.red_mask == 0xff && d.red_shift == 16 && d.green_mask == 0xff &&
         d.green_shift == 8 && d.blue_mask == 0xff && d.blue_shift == 0;
}

Formats findFormats(xcb_connection_t* c, xcb_visualid_t rootVisual) {
  Formats found;
  auto reply = takeReply<xcb_render_query_pict_formats_reply_t>(c, xcb_render_query_pict_formats(c),
                                                                 xcb_render_query_pict_formats_reply);
  if (!reply) return found;
  for (auto f = xcb_render_query_pict_formats_formats_iterator(reply.get()); f.rem;
       xcb_render_pictforminfo_next(&f)) {
    if (!found.argb && isArgb(*f.data)) found.argb = f.data->id;
  }
  for (auto s = xcb_render_query_pict_formats_screens_iterator(reply.get()); s.rem; xcb_render_pictscreen_next(&s)) {
    for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d)) {
      for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v)) {
        if (v.data->visual == rootVisual) found.root = v.data->format;
      }
    }
  }
  return found;
}

}  // namespace

std::unique_ptr<OpaqueScreenGrabber> OpaqueScreenGrabber::create(std::shared_ptr<X11Connection> connection) {
  if (!connection->hasShmPixmaps() || !connection->hasRender() || !connection->hasBgraPixels()) return nullptr;
  xcb_connection_t* c = connection->get();
  const Formats formats = findFormats(c, connection->rootVisual());
  if (!formats.root || !formats.argb) return nullptr;
  const xcb_render_picture_t root = xcb_generate_id(c);
  // The root's picture shows what its children (redirected or not) put on the screen.
  const uint32_t includeInferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
  if (checkRequest(c, xcb_render_create_picture_checked(c, root, connection->root(), formats.root,
                                                        XCB_RENDER_CP_SUBWINDOW_MODE, &includeInferiors)) != 0) {
    return nullptr;
  }
  return std::unique_ptr<OpaqueScreenGrabber>(
      new OpaqueScreenGrabber(std::move(connection), root, formats.root, formats.argb));
}

OpaqueScreenGrabber::OpaqueScreenGrabber(std::shared_ptr<X11Connection> connection, xcb_render_picture_t root,
                                         xcb_render_pictformat_t rootFormat, xcb_render_pictformat_t argb)
    : connection_(std::move(connection)),
      pool_(std::make_shared<ShmSegmentPool>(connection_)),
      root_(root),
      rootFormat_(rootFormat),
      argb_(argb) {}

OpaqueScreenGrabber::~OpaqueScreenGrabber() {
  xcb_render_free_picture(connection_->get(), root_);
  xcb_flush(connection_->get());
}

std::optional<Bitmap> OpaqueScreenGrabber::grab(int x, int y, int width, int height) {
  return copy(root_, x, y, width, height);
}

std::optional<Bitmap> OpaqueScreenGrabber::compose(int x, int y, int width, int height,
                                                   const std::vector<Layer>& backToFront) {
  return render(width, height, [&](xcb_render_picture_t target) {
    drawLayers(target, x, y, Rect(x, y, width, height), backToFront);
    // Nothing to draw, but checked: its answer comes once the server has done all of the above. A layer
    // whose drawable went meanwhile only leaves an error event behind.
    const xcb_render_color_t none{0, 0, 0, 0};
    return xcb_render_fill_rectangles_checked(connection_->get(), XCB_RENDER_PICT_OP_OVER, target, none, 0, nullptr);
  });
}

void OpaqueScreenGrabber::drawLayers(xcb_render_picture_t target, int originX, int originY, const Rect& part,
                                     const std::vector<Layer>& backToFront) {
  xcb_connection_t* c = connection_->get();
  const int x = static_cast<int>(part.x()), y = static_cast<int>(part.y());
  const PixelArea area{x, y, x + static_cast<int>(part.width()), y + static_cast<int>(part.height())};
  // What lies under the front-most opaque layer that covers the whole area never shows: drawing starts
  // with it, copied, instead of with black.
  size_t first = 0;
  bool covered = false;
  for (size_t i = 0; i < backToFront.size(); ++i) {
    if (backToFront[i].depth == kRgbDepth && placeOf(backToFront[i]).covers(area)) {
      first = i;
      covered = true;
    }
  }
  if (!covered) {
    const xcb_render_color_t black{0, 0, 0, 0xffff};
    const xcb_rectangle_t all{static_cast<int16_t>(x - originX), static_cast<int16_t>(y - originY),
                              static_cast<uint16_t>(area.x1 - x), static_cast<uint16_t>(area.y1 - y)};
    xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, target, black, 1, &all);
  }
  for (size_t i = first; i < backToFront.size(); ++i) {
    const Layer& layer = backToFront[i];
    const xcb_render_pictformat_t format = layer.depth == kArgbDepth  ? argb_
                                           : layer.depth == kRgbDepth ? rootFormat_
                                                                      : 0;
    // Only the layer's own place is drawn: a pass over the whole area would cost the server as much for
    // a small window as for a large one.
    const PixelArea drawn = placeOf(layer).within(area);
    if (!format || drawn.empty()) continue;
    const xcb_render_picture_t source = xcb_generate_id(c);
    xcb_render_create_picture(c, source, layer.drawable, format, 0, nullptr);
    const uint8_t op = covered && i == first ? XCB_RENDER_PICT_OP_SRC : XCB_RENDER_PICT_OP_OVER;
    xcb_render_composite(c, op, source, XCB_NONE, target, static_cast<int16_t>(drawn.x0 - layer.x),
                         static_cast<int16_t>(drawn.y0 - layer.y), 0, 0, static_cast<int16_t>(drawn.x0 - originX),
                         static_cast<int16_t>(drawn.y0 - originY), static_cast<uint16_t>(drawn.x1 - drawn.x0),
                         static_cast<uint16_t>(drawn.y1 - drawn.y0));
    xcb_render_free_picture(c, source);
  }
}

std::optional<Bitmap> OpaqueScreenGrabber::copy(xcb_render_picture_t source, int x, int y, int width, int height) {
  return render(width, height, [&](xcb_render_picture_t target) {
    return xcb_render_composite_checked(connection_->get(), XCB_RENDER_PICT_OP_SRC, source, XCB_NONE, target,
                                        static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0, 0, 0,
                                        static_cast<uint16_t>(width), static_cast<uint16_t>(height));
  });
}

std::optional<Bitmap> OpaqueScreenGrabber::render(
    int width, int height, const std::function<xcb_void_cookie_t(xcb_render_picture_t target)>& draw) {
  if (width <= 0 || height <= 0 || width > 0x7fff || height > 0x7fff) return std::nullopt;
  const int bytesPerRow = width * 4;
  // One row to spare: a crop is a view with the display's row length, and a host may read height x row
  // length bytes from its first pixel, which for a crop at the bottom reaches past the last row.
  std::shared_ptr<ShmSegment> segment = pool_->acquire(static_cast<size_t>(bytesPerRow) * (height + 1));
  if (!segment) return std::nullopt;

  // The pixmap and its picture only describe the segment to the server: made and freed around each grab,
  // they cost it next to nothing, and the segment stays free to be any size of grab later.
  xcb_connection_t* c = connection_->get();
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  const xcb_render_picture_t target = xcb_generate_id(c);
  const auto w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
  const xcb_void_cookie_t made =
      xcb_shm_create_pixmap_checked(c, pixmap, connection_->root(), w, h, kArgbDepth, segment->id(), 0);
  const xcb_void_cookie_t described = xcb_render_create_picture_checked(c, target, pixmap, argb_, 0, nullptr);
  const xcb_void_cookie_t drawn = draw(target);
  xcb_render_free_picture(c, target);
  xcb_free_pixmap(c, pixmap);
  // The first check waits for the server to have handled all of them, so the pixels are in the segment.
  const uint8_t errors[] = {checkRequest(c, made), checkRequest(c, described), checkRequest(c, drawn)};
  for (uint8_t error : errors) {
    if (error != 0) return std::nullopt;
  }
  uint8_t* pixels = segment->data();
  return Bitmap::over(width, height, bytesPerRow, std::shared_ptr<uint8_t>(std::move(segment), pixels));
}

}  // namespace vumo::capture::x11
