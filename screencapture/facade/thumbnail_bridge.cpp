// The status callback that VumoWindowThumbnail registers for itself: the pushed record becomes models
// for its delegate, on the main queue.
#include <cstring>
#include <string>

#include "VumoWindowThumbnail.h"
#include "capture/dispatch/main_queue.h"
#include "screencapture/boundary/c_boundary.h"
#include "screencapture/facade/thumbnail_instance.h"
#include "vumo_screencapture.h"

namespace {

// The record may come from a host: a bitmap is used only when its length covers its pixels.
std::shared_ptr<const VumoWindowThumbnailImage> imageOf(const vumo_windowthumbnail_bitmap *bitmap) {
  if (!bitmap || bitmap->length == 0 || !bitmap->data || bitmap->width <= 0 || bitmap->height <= 0) return nullptr;
  if (static_cast<uint64_t>(bitmap->width) * bitmap->height * 4 > bitmap->length) return nullptr;
  return VumoWindowThumbnail::imageFromBRGABytes(
      bitmap->data, VumoScreenCaptureSize{static_cast<double>(bitmap->width), static_cast<double>(bitmap->height)});
}

}  // namespace

extern "C" void vumo_windowthumbnail_window_status_change_notify(int32_t status,
                                                                 vumo_windowthumbnail_window_item *item,
                                                                 void *user_data) {
  vumo::boundary::guarded(__func__, [&] {
    if (!item) return;
    auto thumbnail = std::make_shared<VumoWindowThumbnailModel>();
    thumbnail->setHandle(item->window_id2);
    thumbnail->setTitle(std::string(item->title, strnlen(item->title, sizeof(item->title))));
    thumbnail->setImage(imageOf(item->image));
    thumbnail->setIcon(imageOf(item->icon));
    auto window = std::make_shared<VumoScreenCaptureWindowModel>();
    window->setHandle(item->window_id2);
    vumo_windowthumbnail_free_windows(item, 1);

    vumo::capture::mainQueue()->async([status, thumbnail, window, user_data] {
      VumoWindowThumbnail *owner = thumbnailFromUserData(user_data);
      if (!owner) return;
      if (const auto delegate = owner->delegate()) delegate->onWindowStatus(status, thumbnail, window);
    });
  });
}
