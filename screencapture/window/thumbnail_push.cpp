#include "screencapture/window/thumbnail_push.h"

#include "VumoCaptureSettings.h"
#include "vumo_screencapture_types.h"
#include "capture/dispatch/main_queue.h"
#include "screencapture/callbacks/record_title.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/thumbnail_maker.h"
#include "screencapture/window/thumbnail_records.h"

namespace vumo::window {

namespace {
constexpr int kPictureStatus = VUMO_WINDOWTHUMBNAIL_STATUS_PICTURE;
}

using StatusCallback = vumo_windowthumbnail_window_status_change_callback;

void pushWindowPicture(const ThumbnailMaker& maker, const std::shared_ptr<VumoCaptureSettings>& settings,
                       const VumoWindow& item) {
  if (!settings) return;
  if (!settings->getCallback(VUMO_SCREENCAPTURE_KIND_THUMBNAIL_WINDOW_STATUS_CHANGE).as<StatusCallback>()) return;
  vumo_windowthumbnail_window_item* record = newThumbnailRecords(1);
  if (!record) return;
  record->window_id = item.windowID();
  record->window_id2 = item.windowID();
  copyRecordTitle(record->title, item.windowName());
  record->icon = maker.iconForAppname(item.appName());
  record->image = maker.imageForAppname(item.appName(), &item);
  record->is_screen = item.isScreen() ? 1 : 0;
  capture::mainQueue()->async([settings, record] {
    const bool delivered = settings->deliver<StatusCallback>(
        VUMO_SCREENCAPTURE_KIND_THUMBNAIL_WINDOW_STATUS_CHANGE,
        [record](StatusCallback callback, void* userData) { callback(kPictureStatus, record, userData); });
    if (!delivered) deleteThumbnailRecords(record);
  });
}

}  // namespace vumo::window
