/*
 * Produces pictures of single windows, screen areas and stacks of windows over the desktop. Window
 * contents come from the pixmap of a redirected frame, so redirection comes first, then naming,
 * then reading. With a compositor the server blends the layers and the result is copied back;
 * without one, each picture is fetched and blended in a local bitmap. Repeated compositions of an
 * area can go through a kept server-side picture, where only changed parts are drawn again. The
 * last wallpaper and the kept picture are shared between calls, each behind its own mutex.
 */
#include "capture/x11/window_image_service_x11.h"

#include <xcb/composite.h>


#include "capture/image/bitmap.h"
#include "capture/platform_log.h"
#include "capture/x11/x11_property.h"
#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {
namespace {

constexpr const char* kModule = "X11";
constexpr uint32_t kOpaqueBlack = 0xff000000u;

// A pixmap that names a window's off-screen contents; freed with the object. The request is checked on
// the first question, so that several can be on their way together.
class NamedPixmap {
 public:
  NamedPixmap(xcb_connection_t* c, xcb_window_t window)
      : c_(c), pixmap_(xcb_generate_id(c)), request_(xcb_composite_name_window_pixmap_checked(c_, window, pixmap_)) {}
  // Asking valid() here also collects the answer of a name nobody asked about; an id whose naming
  // failed stands for no pixmap and must not be freed.
  ~NamedPixmap() {
    // Unchecked: freeing a pixmap we named cannot fail, and it needs no round trip.
    if (valid()) xcb_free_pixmap(c_, pixmap_);
  }
  // A copy would free the same pixmap twice. With no move either, lists of names hold them through
  // unique_ptr.
  NamedPixmap(const NamedPixmap&) = delete;
  NamedPixmap& operator=(const NamedPixmap&) = delete;

  // Fails (BadMatch) for a window that is not viewable: then there are no contents to name.
  bool valid() {
    // The answer to a checked request can be collected only once, so it is stored and later calls
    // return the stored result. The first call may wait for the server.
    if (!checked_) named_ = checkRequest(c_, request_) == 0;
    checked_ = true;
    return named_;
  }
  xcb_pixmap_t id() const { return pixmap_; }

 private:
  // The order of these members matters: the request is sent while they are initialised and needs
  // both the connection and the generated id.
  xcb_connection_t* c_;
  xcb_pixmap_t pixmap_;
  xcb_void_cookie_t request_;
  bool checked_ = false;
  bool named_ = false;
};

// Windows of other depths are fetched through framePart() by windowBitmap() instead of being
// composed by the server.
bool composableDepth(uint8_t depth) { return depth == 24 || depth == 32; }

}  // namespace

// The parameter catalog is moved from first, so rootBackground_ and redirection_ are built from
// the member catalog_, which must already be initialised. The compositor may be null; the bitmap
// methods then do the work locally.
WindowImageServiceX11::WindowImageServiceX11(std::shared_ptr<WindowCatalog> catalog,
                                             std::shared_ptr<ImageGrabber> grabber,
                                             std::unique_ptr<OpaqueScreenGrabber> compositor)
    : catalog_(std::move(catalog)),
      grabber_(std::move(grabber)),
      compositor_(std::move(compositor)),
      rootBackground_(catalog_->connection()),
      redirection_(catalog_->sharedConnection()) {
  if (!catalog_->connection().hasComposite()) {
    platformLog(kPlatformLogWarning, kModule, __LINE__, "no composite extension: no window pictures");
  } else if (compositor_) {
    // kept_ stays empty without the composite extension or without a compositor, and
    // composedBitmapSince() tests for that before using it.
    kept_ = KeptComposition::create(catalog_->sharedConnection(), compositor_->argbFormat());
  }
}

// Cuts the area to the frame and turns it into pixmap coordinates, whose origin is the frame's
// corner. For area (100, 40, 200, 200) and frame (80, 50, 400, 300) the part is (100, 50, 200,
// 190), read from (20, 0) of the pixmap. The result can thus be smaller than the area asked for;
// null means no overlap, no viewable window or a failed request.
Image::Ptr WindowImageServiceX11::framePart(const ClientWindow& window, const Rect& area) {
  const auto part = intersection(integral(area), window.frameArea);
  if (!part || !window.viewable || !redirection_.redirect({window.frame})) return nullptr;
  NamedPixmap pixmap(catalog_->connection().get(), window.frame);
  if (!pixmap.valid()) {
    redirection_.forget(window.frame);
    return nullptr;
  }
  return grabber_->grab(pixmap.id(), static_cast<int>(part->x() - window.frameArea.x()),
                        static_cast<int>(part->y() - window.frameArea.y()), static_cast<int>(part->width()),
                        static_cast<int>(part->height()), window.depth);
}

Image::Ptr WindowImageServiceX11::windowImage(uint32_t windowId) {
  const auto window = catalog_->describeOne(windowId);
  if (!window || !catalog_->isOnScreen(*window, catalog_->currentDesktop())) return nullptr;
  return framePart(*window, window->frameArea);
}

// Returns only what lies within the root, so the caller has to compare sizes to learn whether the
// area was cut.
Image::Ptr WindowImageServiceX11::rootPart(const Rect& area, const Rect& rootArea) {
  X11Connection& connection = catalog_->connection();
  const auto part = intersection(integral(area), rootArea);
  if (!part) return nullptr;
  return grabber_->grab(connection.root(), static_cast<int>(part->x()), static_cast<int>(part->y()),
                        static_cast<int>(part->width()), static_cast<int>(part->height()), connection.rootDepth());
}

Image::Ptr WindowImageServiceX11::screenAreaImage(const Rect& area) {
  const auto screen = catalog_->screen().current();
  const Rect native = integral(screen->layout.toNative(area));
  Image::Ptr inside = rootPart(native, screen->rootArea);
  if (inside && inside->width() == native.width() && inside->height() == native.height()) return inside;
  // The area reaches past the screen: what lies outside stays transparent.
  auto canvas = Bitmap::create(static_cast<int>(native.width()), static_cast<int>(native.height()));
  if (!canvas) return nullptr;
  // For a native area starting at x = -10 and a root starting at 0, the grabbed part is drawn at x
  // = 10 of the canvas. The intersection has a value here, since rootPart() returned a picture for
  // the same two rectangles.
  if (inside) {
    const Rect part = *intersection(native, screen->rootArea);
    canvas->draw(*inside, Rect(part.x() - native.x(), part.y() - native.y(), part.width(), part.height()),
                 ScaleFilter::Bilinear, BlendMode::Copy);
  }
  return std::move(*canvas).intoImage();
}

// Composes the window alone, without the desktop beneath it, when a compositor exists and the
// depth suits it. A window that is gone or not on screen gives no bitmap.
std::optional<Bitmap> WindowImageServiceX11::windowBitmap(uint32_t windowId) {
  const auto window = catalog_->describeOne(windowId);
  if (!window || !catalog_->isOnScreen(*window, catalog_->currentDesktop())) return std::nullopt;
  if (!compositor_ || !composableDepth(window->depth)) return overBlack(framePart(*window, window->frameArea));
  return composedByServer({*window}, integral(window->frameArea), false);
}

std::optional<Bitmap> WindowImageServiceX11::screenAreaBitmap(const Rect& area) {
  const auto screen = catalog_->screen().current();
  const Rect native = integral(screen->layout.toNative(area));
  const auto inside = intersection(native, screen->rootArea);
  // The server reads the area directly only when it lies wholly within the root. The fallback gets
  // the original area, not native, because screenAreaImage() does the conversion itself.
  if (!compositor_ || !inside || *inside != native) return overBlack(screenAreaImage(area));
  return compositor_->grab(static_cast<int>(native.x()), static_cast<int>(native.y()),
                           static_cast<int>(native.width()), static_cast<int>(native.height()));
}

std::optional<WindowImageServiceX11::DesktopPicture> WindowImageServiceX11::desktopPicture() {
  if (auto wallpaper = wallpaperPicture()) return wallpaper;
  // Painted by the server at each call: the root's own background cannot be read back otherwise.
  const auto root = rootBackground_.picture(catalog_->screen().current()->rootArea);
  if (!root) return std::nullopt;
  return DesktopPicture{root->pixmap, root->area, root->depth};
}

std::optional<WindowImageServiceX11::DesktopPicture> WindowImageServiceX11::wallpaperPicture() {
  // The count is taken before the property is read. If it is 7 here and a change during the read
  // makes it 8, the wallpaper is stored under 7 and the next call reads again. Taking it
  // afterwards would let an outdated wallpaper pass as current.
  const uint64_t notices = catalog_->connection().notices(X11Connection::Notice::Windows);
  {
    std::lock_guard<std::mutex> lock(desktopMutex_);
    if (lastWallpaper_ && notices == lastWallpaperNotices_) return *lastWallpaper_;
  }
  // Read without the lock, so that other threads do not wait for the round trips. Two threads may
  // both read; one that stores an older count merely causes another read.
  auto wallpaper = readWallpaper();
  std::lock_guard<std::mutex> lock(desktopMutex_);
  lastWallpaper_ = wallpaper;
  lastWallpaperNotices_ = notices;
  return wallpaper;
}

std::optional<WindowImageServiceX11::DesktopPicture> WindowImageServiceX11::readWallpaper() {
  X11Connection& connection = catalog_->connection();
  xcb_connection_t* c = connection.get();
  auto pending = requestProperty(c, connection.root(), catalog_->atoms().rootPixmap, 4);
  const auto pixmap = firstValue32(takeProperty(pending));
  if (!pixmap) return std::nullopt;
  // The property gives only an id; size and depth come from the server. When it names a pixmap
  // that no longer exists, this fails and desktopPicture() turns to the root's own background.
  auto g = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, *pixmap), xcb_get_geometry_reply);
  if (!g) return std::nullopt;
  return DesktopPicture{*pixmap, Rect(0, 0, g->width, g->height), g->depth};
}

// The area is the canvas's place in root coordinates. Filling with black first covers whatever the
// desktop picture does not reach, and the cases where there is none or it cannot be grabbed.
void WindowImageServiceX11::paintBackground(Bitmap& canvas, const Rect& area) {
  // The desktop picture, else black.
  canvas.fillRect(Rect(0, 0, canvas.width(), canvas.height()), kOpaqueBlack);
  const auto desktop = desktopPicture();
  if (!desktop) return;
  const auto part = intersection(area, desktop->area);
  if (!part) return;
  auto picture = grabber_->grab(desktop->pixmap, static_cast<int>(part->x()), static_cast<int>(part->y()),
                                static_cast<int>(part->width()), static_cast<int>(part->height()), desktop->depth);
  if (picture) {
    canvas.draw(*picture, Rect(part->x() - area.x(), part->y() - area.y(), part->width(), part->height()),
                ScaleFilter::Bilinear, BlendMode::Copy);
  }
}

Image::Ptr WindowImageServiceX11::composedImage(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area) {
  auto composed = composedBitmap(windowsFrontToBack, area);
  return composed ? std::move(*composed).intoImage() : nullptr;
}

std::optional<Bitmap> WindowImageServiceX11::composedBitmap(const std::vector<uint32_t>& windowsFrontToBack,
                                                            const Rect& area) {
  // Version 0 is the one given out with pictures that are not kept, so this caller claims to hold
  // no earlier picture.
  return composedBitmapSince(windowsFrontToBack, area, 0).bitmap;
}

// Picks one of three ways: blending locally without a compositor or composite extension, a single
// server composition when nothing can be kept or the area misses the root, else the kept picture.
// Only the last returns a version other than 0, which the caller can pass back next time.
WindowImageService::Composition WindowImageServiceX11::composedBitmapSince(
    const std::vector<uint32_t>& windowsFrontToBack, const Rect& area, uint64_t version) {
  const Rect native = integral(catalog_->screen().current()->layout.toNative(area));
  const auto desktop = catalog_->currentDesktop();
  std::vector<ClientWindow> backToFront;
  const auto windows = catalog_->describe(windowsFrontToBack);
  // Layers are drawn in order, each over those before it, so the frontmost must come last: A, B, C
  // from front to back become C, B, A.
  for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
    if (catalog_->isOnScreen(*w, desktop)) backToFront.push_back(*w);
  }
  if (!compositor_ || !catalog_->connection().hasComposite()) return {composedHere(backToFront, native), 0};
  if (!kept_ || !intersection(native, catalog_->screen().current()->rootArea)) {
    return {composedByServer(backToFront, native, true), 0};
  }
  return composedFromKept(backToFront, native, version);
}

std::optional<Bitmap> WindowImageServiceX11::composedByServer(const std::vector<ClientWindow>& backToFront,
                                                              const Rect& native, bool withDesktop) {
  xcb_connection_t* c = catalog_->connection().get();
  std::vector<const ClientWindow*> shown;
  std::vector<xcb_window_t> frames;
  for (const ClientWindow& w : backToFront) {
    if (!w.viewable || !intersection(native, w.frameArea)) continue;
    // These pointers refer to elements of backToFront, which must stay unchanged until the
    // composition is done.
    shown.push_back(&w);
    frames.push_back(w.frame);
  }
  // Only a redirected window has an off-screen pixmap to name, so this must come before the names
  // are requested.
  if (!redirection_.redirect(frames)) return std::nullopt;
  // The names must outlive every compose() below, since destroying one frees the pixmap its layer
  // refers to.
  std::vector<std::pair<const ClientWindow*, std::unique_ptr<NamedPixmap>>> named;
  for (const ClientWindow* w : shown) named.emplace_back(w, std::make_unique<NamedPixmap>(c, w->frame));
  std::vector<OpaqueScreenGrabber::Layer> underWindows;
  if (withDesktop) {
    if (const auto desktop = desktopPicture()) {
      underWindows.push_back({desktop->pixmap, desktop->depth, 0, 0, static_cast<int>(desktop->area.width()),
                              static_cast<int>(desktop->area.height())});
    }
  }
  // With checkedNames false every name is used unasked, which avoids a wait; with true, those that
  // failed are left out. If one of three windows is gone, the first result is dropped and the
  // second call draws the other two.
  const auto compose = [&](bool checkedNames) {
    std::vector<OpaqueScreenGrabber::Layer> layers = underWindows;
    for (auto& [w, pixmap] : named) {
      if (checkedNames && !pixmap->valid()) continue;
      const Rect& place = w->frameArea;
      layers.push_back({pixmap->id(), w->depth, static_cast<int>(place.x()), static_cast<int>(place.y()),
                        static_cast<int>(place.width()), static_cast<int>(place.height())});
    }
    return compositor_->compose(static_cast<int>(native.x()), static_cast<int>(native.y()),
                                static_cast<int>(native.width()), static_cast<int>(native.height()), layers);
  };
  // The names are not waited for: the compose's own check answers for them too, so afterwards they are
  // known at no cost. A window gone between the reading and its name (rare) makes the picture again
  // without it; a window alone that went has no picture, not a black one.
  auto composed = compose(false);
  bool allNamed = true;
  // The loop goes on past the first failure, so that each frame that could not be named is
  // forgotten.
  for (auto& [w, pixmap] : named) {
    if (pixmap->valid()) continue;
    allNamed = false;
    redirection_.forget(w->frame);
  }
  if (allNamed && (withDesktop || !named.empty())) return composed;
  if (!withDesktop) return std::nullopt;
  return compose(true);
}

WindowImageService::Composition WindowImageServiceX11::composedFromKept(const std::vector<ClientWindow>& backToFront,
                                                                        const Rect& native, uint64_t version) {
  std::vector<const ClientWindow*> shown;
  std::vector<xcb_window_t> frames;
  std::vector<KeptComposition::Window> places;
  for (const ClientWindow& w : backToFront) {
    if (!w.viewable || !intersection(native, w.frameArea)) continue;
    shown.push_back(&w);
    frames.push_back(w.frame);
    places.push_back({w.frame, w.frameArea, w.depth});
  }
  if (!redirection_.redirect(frames)) return {};
  // The root's own background is painted again only when it changed.
  const auto wallpaper = wallpaperPicture();
  X11Connection& connection = catalog_->connection();
  const Rect rootArea = catalog_->screen().current()->rootArea;
  // With a wallpaper the pixmap itself identifies the look. Without one the background's change
  // count does, which lets kept_ compare looks without having the background painted.
  const KeptComposition::DesktopLook look =
      wallpaper ? KeptComposition::DesktopLook{wallpaper->pixmap, wallpaper->area, wallpaper->depth, 0}
                : KeptComposition::DesktopLook{XCB_NONE, rootArea, connection.rootDepth(),
                                               rootBackground_.changes(rootArea)};

  // Held until the version is read at the end: another thread's take() or redraw in between would
  // mix its area and windows into this picture.
  std::lock_guard<std::mutex> lock(keptMutex_);
  const auto change = kept_->take(native, places, look);
  if (!change) return {};
  // The caller already holds this very picture, so it gets its version back and no bitmap. If
  // nothing changed but its version differs, drawing is skipped and the kept picture is just
  // copied.
  if (*change == KeptComposition::Change::None && version == kept_->version()) return {std::nullopt, version};
  std::vector<std::pair<const ClientWindow*, std::unique_ptr<NamedPixmap>>> named;
  if (*change != KeptComposition::Change::None) {
    // Partial redraws reuse the desktop picture obtained at the last full one.
    if (*change == KeptComposition::Change::All) keptDesktop_ = desktopPicture();
    std::vector<OpaqueScreenGrabber::Layer> layers;
    if (keptDesktop_) {
      layers.push_back({keptDesktop_->pixmap, keptDesktop_->depth, 0, 0, static_cast<int>(keptDesktop_->area.width()),
                        static_cast<int>(keptDesktop_->area.height())});
    }
    // The names are not waited for: the read below answers for them too.
    for (const ClientWindow* w : shown) {
      named.emplace_back(w, std::make_unique<NamedPixmap>(connection.get(), w->frame));
      const Rect& place = w->frameArea;
      layers.push_back({named.back().second->id(), w->depth, static_cast<int>(place.x()), static_cast<int>(place.y()),
                        static_cast<int>(place.width()), static_cast<int>(place.height())});
    }
    const xcb_render_picture_t picture = kept_->beginRedraw();
    // Each changed part is drawn with the whole list of layers, the desktop first, so that what a
    // moved window uncovers is painted too.
    for (const Rect& part : kept_->changedParts()) {
      compositor_->drawLayers(picture, static_cast<int>(native.x()), static_cast<int>(native.y()), part, layers);
    }
    kept_->endRedraw();
  }
  // The kept picture has its origin at the corner of native, hence the copy from (0, 0).
  auto bitmap =
      compositor_->copy(kept_->picture(), 0, 0, static_cast<int>(native.width()), static_cast<int>(native.height()));
  // A window gone between the reading and its name (rare) is missing from the picture, which is then not
  // kept: the next call draws everything again.
  bool allNamed = true;
  for (auto& [w, pixmap] : named) {
    if (pixmap->valid()) continue;
    allNamed = false;
    redirection_.forget(w->frame);
  }
  // The bitmap is still handed out, but with version 0, so that the caller does not take it for
  // the kept one.
  if (!allNamed || !bitmap) {
    kept_->forget();
    return {std::move(bitmap), 0};
  }
  return {std::move(bitmap), kept_->version()};
}

// Fetches each window's picture and blends it locally, from the back. Windows without a picture
// are skipped and leave what lies beneath them visible.
std::optional<Bitmap> WindowImageServiceX11::composedHere(const std::vector<ClientWindow>& backToFront,
                                                          const Rect& native) {
  auto canvas = Bitmap::create(static_cast<int>(native.width()), static_cast<int>(native.height()));
  if (!canvas) return std::nullopt;
  paintBackground(*canvas, native);
  for (const ClientWindow& w : backToFront) {
    auto picture = framePart(w, native);
    if (!picture) continue;
    // Has a value, because framePart() gave a picture for this overlap. With native (100, 100,
    // 800, 600) and frame (50, 120, 200, 100) the part is (100, 120, 150, 100), drawn at (0, 20).
    // Only depth 32 carries alpha to blend with; other depths replace what is beneath.
    const Rect part = *intersection(native, w.frameArea);
    canvas->draw(*picture, Rect(part.x() - native.x(), part.y() - native.y(), part.width(), part.height()),
                 ScaleFilter::Bilinear, w.depth == 32 ? BlendMode::Over : BlendMode::Copy);
  }
  return canvas;
}

}  // namespace vumo::capture::x11
