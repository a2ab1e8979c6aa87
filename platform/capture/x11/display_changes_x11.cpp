#include "capture/x11/display_changes_x11.h"

#include <xcb/damage.h>

#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {

std::unique_ptr<DisplayChangesX11> DisplayChangesX11::create(std::shared_ptr<X11Connection> connection,
                                                             std::function<std::optional<Rect>()> area) {
  xcb_connection_t* c = connection->get();
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
  if (!connection->hasXfixes() || damage == nullptr || !damage->present) return nullptr;
  auto version = takeReply<xcb_damage_query_version_reply_t>(c, xcb_damage_query_version(c, 1, 1),
                                                             xcb_damage_query_version_reply);
  const std::optional<Rect> watched = area();
  if (!version || !watched) return nullptr;
  const uint32_t id = xcb_generate_id(c);
  const xcb_xfixes_region_t region = xcb_generate_id(c);
  // One event when the damage stops being empty, not one per drawing: the connection drops it unread.
  const xcb_void_cookie_t made =
      xcb_damage_create_checked(c, id, connection->root(), XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  const xcb_void_cookie_t regionMade = xcb_xfixes_create_region_checked(c, region, 0, nullptr);
  const uint8_t errors[] = {checkRequest(c, made), checkRequest(c, regionMade)};
  if (errors[0] != 0 || errors[1] != 0) {
    if (errors[0] == 0) xcb_damage_destroy(c, id);
    if (errors[1] == 0) xcb_xfixes_destroy_region(c, region);
    xcb_flush(c);
    return nullptr;
  }
  return std::unique_ptr<DisplayChangesX11>(
      new DisplayChangesX11(std::move(connection), std::move(area), id, region, *watched));
}

DisplayChangesX11::DisplayChangesX11(std::shared_ptr<X11Connection> connection,
                                     std::function<std::optional<Rect>()> area, uint32_t damage,
                                     xcb_xfixes_region_t region, Rect watched)
    : connection_(std::move(connection)), area_(std::move(area)), damage_(damage), region_(region), watched_(watched) {}

DisplayChangesX11::~DisplayChangesX11() {
  xcb_connection_t* c = connection_->get();
  if (asked_) xcb_discard_reply(c, asked_->sequence);
  xcb_damage_destroy(c, damage_);
  xcb_xfixes_destroy_region(c, region_);
  xcb_flush(c);
}

bool DisplayChangesX11::askAhead() {
  if (asked_) return true;
  // Nothing drawn since the last call: the server has said nothing since, and there is nothing to ask.
  // Read before the subtraction, so that a notice of damage after it counts for the next call.
  const uint64_t notices = connection_->notices(X11Connection::Notice::Damage);
  if (notices == seenNotices_) return false;
  seenNotices_ = notices;
  // Moving the damage into our region empties it in the same request, so nothing drawn between falls
  // through. Sent with the next request that waits.
  xcb_connection_t* c = connection_->get();
  xcb_damage_subtract(c, damage_, XCB_NONE, region_);
  asked_ = xcb_xfixes_fetch_region(c, region_);
  return true;
}

std::optional<std::vector<Rect>> DisplayChangesX11::take() {
  if (!askAhead()) {
    const std::optional<Rect> now = area_();
    if (!now || !(*now == watched_)) return std::nullopt;
    return std::vector<Rect>();
  }
  xcb_connection_t* c = connection_->get();
  auto reply = takeReply<xcb_xfixes_fetch_region_reply_t>(c, *asked_, xcb_xfixes_fetch_region_reply);
  asked_.reset();
  const std::optional<Rect> now = area_();
  if (!reply || !now || !(*now == watched_)) return std::nullopt;
  std::vector<Rect> changed;
  const xcb_rectangle_t* r = xcb_xfixes_fetch_region_rectangles(reply.get());
  for (int i = 0, n = xcb_xfixes_fetch_region_rectangles_length(reply.get()); i < n; ++i) {
    const auto inside = intersection(Rect(r[i].x, r[i].y, r[i].width, r[i].height), watched_);
    if (inside) changed.push_back(Rect(inside->x() - watched_.x(), inside->y() - watched_.y(), inside->width(),
                                       inside->height()));
  }
  return changed;
}

}  // namespace vumo::capture::x11
