#include "screencapture/window/thumbnail_push.h"

#include "VumoCaptureSettings.h"
#include "capture/dispatch/main_queue.h"
#include "screencapture/session/record_title.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/thumbnail_maker.h"
#include "screencapture/window/thumbnail_records.h"

namespace vumo::window {

namespace {
constexpr int kPictureStatus = 5;
}

void pushWindowPicture(const ThumbnailMaker& maker, const VumoCaptureSettings& settings, const VumoWindow& item) {
  const VumoCaptureSettings::Entry entry = settings.getCallback(VUMO_SCREENCAPTURE_KIND_THUMBNAIL_WINDOW_STATUS_CHANGE);
  const auto callback = entry.as<vumo_windowthumbnail_window_status_change_callback>();
  if (!callback) return;
  vumo_windowthumbnail_window_item* record = newThumbnailRecords(1);
  if (!record) return;
  record->window_id = item.windowID();
  record->window_id2 = item.windowID();
  copyRecordTitle(record->title, item.windowName());
  record->icon = maker.iconForAppname(item.appName());
  record->image = maker.imageForAppname(item.appName(), &item);
  record->is_screen = item.isScreen() ? 1 : 0;
  void* userData = entry.userData;
  capture::mainQueue()->async([callback, record, userData] { callback(kPictureStatus, record, userData); });
}

}  // namespace vumo::window
