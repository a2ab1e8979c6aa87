#include "capture/x11/kept_composition_x11.h"

#include <xcb/damage.h>

#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {
namespace {

constexpr uint8_t kArgbDepth = 32;

bool operator==(const KeptComposition::DesktopLook& a, const KeptComposition::DesktopLook& b) {
  return a.drawable == b.drawable && a.area == b.area && a.depth == b.depth && a.paintings == b.paintings;
}

}  // namespace

std::unique_ptr<KeptComposition> KeptComposition::create(std::shared_ptr<X11Connection> connection,
                                                         xcb_render_pictformat_t argb) {
  xcb_connection_t* c = connection->get();
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
  if (!connection->hasXfixes() || damage == nullptr || !damage->present) return nullptr;
  if (!takeReply<xcb_damage_query_version_reply_t>(c, xcb_damage_query_version(c, 1, 1),
                                                   xcb_damage_query_version_reply)) {
    return nullptr;
  }
  const xcb_xfixes_region_t changed = xcb_generate_id(c), scratch = xcb_generate_id(c);
  xcb_xfixes_create_region(c, changed, 0, nullptr);
  xcb_xfixes_create_region(c, scratch, 0, nullptr);
  return std::unique_ptr<KeptComposition>(new KeptComposition(std::move(connection), argb, changed, scratch));
}

KeptComposition::KeptComposition(std::shared_ptr<X11Connection> connection, xcb_render_pictformat_t argb,
                                 xcb_xfixes_region_t changed, xcb_xfixes_region_t scratch)
    : connection_(std::move(connection)), argb_(argb), changed_(changed), scratch_(scratch) {}

KeptComposition::~KeptComposition() {
  xcb_connection_t* c = connection_->get();
  track({});
  forget();
  xcb_xfixes_destroy_region(c, changed_);
  xcb_xfixes_destroy_region(c, scratch_);
  xcb_flush(c);
}

void KeptComposition::forget() {
  xcb_connection_t* c = connection_->get();
  if (picture_ != XCB_NONE) xcb_render_free_picture(c, picture_);
  if (pixmap_ != XCB_NONE) xcb_free_pixmap(c, pixmap_);
  picture_ = XCB_NONE;
  pixmap_ = XCB_NONE;
  valid_ = false;
}

bool KeptComposition::remake(const Rect& area) {
  if (area.width() < 1 || area.height() < 1 || area.width() > 0x7fff || area.height() > 0x7fff) return false;
  const bool sameSize = pixmap_ != XCB_NONE && area.width() == area_.width() && area.height() == area_.height();
  if (!sameSize) {
    forget();
    // Failures show when the picture is first read: the caller's check of that read answers for these.
    xcb_connection_t* c = connection_->get();
    pixmap_ = xcb_generate_id(c);
    picture_ = xcb_generate_id(c);
    xcb_create_pixmap(c, kArgbDepth, pixmap_, connection_->root(), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()));
    xcb_render_create_picture(c, picture_, pixmap_, argb_, 0, nullptr);
  }
  area_ = area;
  return true;
}

std::optional<KeptComposition::Change> KeptComposition::take(const Rect& area, const std::vector<Window>& backToFront,
                                                             const DesktopLook& desktop) {
  xcb_connection_t* c = connection_->get();
  // Read before the damage is taken, so that a notice of drawing after it counts for the next take.
  const uint64_t damage = connection_->notices(X11Connection::Notice::Damage);
  if (!valid_ || !(area == area_) || !(desktop == desktop_)) {
    if (!remake(area)) return std::nullopt;
    // Fresh damage objects: they begin empty, and everything is drawn now.
    track({});
    track(backToFront);
    desktop_ = desktop;
    seenDamage_ = damage;
    parts_.assign(1, area_);
    valid_ = true;
    ++version_;
    pending_ = Change::All;
    return pending_;
  }
  const std::vector<xcb_rectangle_t> moved = movedPlaces(backToFront);
  const bool drawn = damage != seenDamage_;
  if (moved.empty() && !drawn) return Change::None;
  seenDamage_ = damage;
  xcb_xfixes_set_region(c, changed_, static_cast<uint32_t>(moved.size()), moved.data());
  if (drawn) {
    for (const Window& w : backToFront) {
      const auto d = damage_.find(w.frame);
      if (d == damage_.end()) continue;
      // Taking the damage empties it in the same request: nothing drawn in between falls through.
      xcb_damage_subtract(c, d->second, XCB_NONE, scratch_);
      xcb_xfixes_translate_region(c, scratch_, static_cast<int16_t>(w.place.x() - area_.x()),
                                  static_cast<int16_t>(w.place.y() - area_.y()));
      xcb_xfixes_union_region(c, changed_, scratch_, changed_);
    }
  }
  track(backToFront);
  if (!readChangedParts()) return Change::None;
  ++version_;
  pending_ = Change::Parts;
  return pending_;
}

bool KeptComposition::readChangedParts() {
  xcb_connection_t* c = connection_->get();
  auto reply = takeReply<xcb_xfixes_fetch_region_reply_t>(c, xcb_xfixes_fetch_region(c, changed_),
                                                          xcb_xfixes_fetch_region_reply);
  if (!reply) {
    parts_.assign(1, area_);
    return true;
  }
  // Each part is drawn on its own, from the front-most window that hides all beneath it there; past a
  // few, one pass over what encloses them costs less.
  constexpr int kMostParts = 8;
  const int n = xcb_xfixes_fetch_region_rectangles_length(reply.get());
  const xcb_rectangle_t* r = xcb_xfixes_fetch_region_rectangles(reply.get());
  parts_.clear();
  const auto add = [&](const xcb_rectangle_t& p) {
    if (const auto inside = intersection(Rect(area_.x() + p.x, area_.y() + p.y, p.width, p.height), area_)) {
      parts_.push_back(*inside);
    }
  };
  if (n > kMostParts) {
    add(reply->extents);
  } else {
    for (int i = 0; i < n; ++i) add(r[i]);
  }
  return !parts_.empty();
}

xcb_render_picture_t KeptComposition::beginRedraw() {
  if (pending_ == Change::Parts) xcb_xfixes_set_picture_clip_region(connection_->get(), picture_, changed_, 0, 0);
  return picture_;
}

void KeptComposition::endRedraw() {
  if (pending_ == Change::Parts) xcb_xfixes_set_picture_clip_region(connection_->get(), picture_, XCB_NONE, 0, 0);
  pending_ = Change::None;
}

void KeptComposition::track(const std::vector<Window>& backToFront) {
  xcb_connection_t* c = connection_->get();
  std::unordered_map<xcb_window_t, uint32_t> kept;
  for (const Window& w : backToFront) {
    const auto d = damage_.find(w.frame);
    if (d != damage_.end()) {
      kept.emplace(w.frame, d->second);
      damage_.erase(d);
      continue;
    }
    // One notice when the damage stops being empty, not one per drawing: the connection counts it.
    const uint32_t id = xcb_generate_id(c);
    xcb_damage_create(c, id, w.frame, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    kept.emplace(w.frame, id);
  }
  // A window destroyed took its damage object along: then this only leaves an error event behind.
  for (const auto& [frame, id] : damage_) xcb_damage_destroy(c, id);
  damage_ = std::move(kept);
  windows_ = backToFront;
}

std::vector<xcb_rectangle_t> KeptComposition::movedPlaces(const std::vector<Window>& backToFront) const {
  // Each window's rank among the windows in both lists: a change of rank is a restack.
  std::unordered_map<xcb_window_t, size_t> now;
  for (size_t i = 0; i < backToFront.size(); ++i) now.emplace(backToFront[i].frame, i);
  std::unordered_map<xcb_window_t, std::pair<const Window*, size_t>> before;
  std::vector<xcb_rectangle_t> places;
  for (const Window& w : windows_) {
    if (now.count(w.frame)) {
      before.emplace(w.frame, std::pair{&w, before.size()});
    } else {
      places.push_back(inPicture(w.place));  // gone
    }
  }
  size_t rank = 0;
  for (const Window& w : backToFront) {
    const auto old = before.find(w.frame);
    if (old == before.end()) {
      places.push_back(inPicture(w.place));  // came
      continue;
    }
    const Window& was = *old->second.first;
    if (!(was.place == w.place) || was.depth != w.depth || old->second.second != rank) {
      places.push_back(inPicture(was.place));
      places.push_back(inPicture(w.place));
    }
    ++rank;
  }
  return places;
}

xcb_rectangle_t KeptComposition::inPicture(const Rect& place) const {
  const auto part = intersection(place, area_);
  if (!part) return {0, 0, 0, 0};
  return {static_cast<int16_t>(part->x() - area_.x()), static_cast<int16_t>(part->y() - area_.y()),
          static_cast<uint16_t>(part->width()), static_cast<uint16_t>(part->height())};
}

}  // namespace vumo::capture::x11
