#pragma once

#include <xcb/render.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "capture/geometry.h"
#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

// The last composition of one root area, kept in a picture on the server, and what has changed in it
// since: the windows drawn (a Damage object per window, made when it comes into the composition and
// dropped when it leaves: on map, unmap, move, restack or resize its places are redrawn whole) and any
// change of the area or of the desktop beneath, which redraws everything. Each change gets a new
// version, so a caller that holds the picture of a version knows whether it is still the same. Not
// thread-safe: one user at a time.
class KeptComposition {
 public:
  struct Window {
    xcb_window_t frame;
    Rect place;  // root coordinates
    uint8_t depth;
  };
  // What shows beneath the windows: equal looks show the same pixels.
  struct DesktopLook {
    xcb_drawable_t drawable;
    Rect area;
    uint8_t depth;
    uint64_t paintings;  // for a desktop repainted at will: how often it may have changed
  };
  enum class Change { None, Parts, All };

  // nullptr when the server lacks Damage or XFixes regions.
  static std::unique_ptr<KeptComposition> create(std::shared_ptr<X11Connection> connection,
                                                 xcb_render_pictformat_t argb);
  ~KeptComposition();
  KeptComposition(const KeptComposition&) = delete;
  KeptComposition& operator=(const KeptComposition&) = delete;

  // Compares the composition wanted with the one kept and takes the damage since: what changed is to be
  // redrawn between beginRedraw and endRedraw unless None comes back. `area` in root pixels; nullopt when
  // it is too large or empty.
  std::optional<Change> take(const Rect& area, const std::vector<Window>& backToFront, const DesktopLook& desktop);
  // The kept picture, its top-left pixel at the area's; clipped to what changed until endRedraw.
  xcb_render_picture_t beginRedraw();
  void endRedraw();
  xcb_render_picture_t picture() const { return picture_; }
  // What the last take found changed, in root pixels.
  const std::vector<Rect>& changedParts() const { return parts_; }
  // 0 before the first take; a new number for each take that found a change.
  uint64_t version() const { return version_; }
  // What is kept is doubtful (a window went while it was drawn, a read failed): the next take makes the
  // picture again and draws everything.
  void forget();

 private:
  KeptComposition(std::shared_ptr<X11Connection> connection, xcb_render_pictformat_t argb,
                  xcb_xfixes_region_t changed, xcb_xfixes_region_t scratch);
  bool remake(const Rect& area);
  void track(const std::vector<Window>& backToFront);
  // The places (in the picture's pixels) of the windows that came, went, moved, changed or were restacked.
  std::vector<xcb_rectangle_t> movedPlaces(const std::vector<Window>& backToFront) const;
  xcb_rectangle_t inPicture(const Rect& place) const;
  // Reads the changed region back into parts_; false when it is empty.
  bool readChangedParts();

  std::shared_ptr<X11Connection> connection_;
  xcb_render_pictformat_t argb_;
  xcb_xfixes_region_t changed_;  // in the picture's pixels
  xcb_xfixes_region_t scratch_;
  xcb_pixmap_t pixmap_ = XCB_NONE;
  xcb_render_picture_t picture_ = XCB_NONE;
  Rect area_;
  DesktopLook desktop_{};
  std::vector<Window> windows_;                        // back to front, as the picture shows them
  std::unordered_map<xcb_window_t, uint32_t> damage_;  // of each window in windows_
  uint64_t seenDamage_ = 0;                            // the connection's damage notices at the last take
  uint64_t version_ = 0;
  bool valid_ = false;
  Change pending_ = Change::None;
  std::vector<Rect> parts_;
};

}  // namespace vumo::capture::x11
