// The exported thumbnail functions: each logs its own name and forwards to the library-wide object.
#include <atomic>

#include "screencapture/api/ScreenCaptureImpl.h"
#include "screencapture/boundary/c_boundary.h"
#include "screencapture/log/LogPrint.h"
#include "vumo_screencapture.h"

using vumo::boundary::guarded;
using vumo::kLogNotice;
namespace log_module = vumo::log_module;

#define THUMBNAIL_LOG(...) LogPrint(kLogNotice, log_module::kThumbnail, __LINE__, __VA_ARGS__)

namespace {

// Set by the host at any time, before or after init; lasts for the process.
std::atomic<bool> g_withoutPictures{false};

// The library-wide object while a session exists; the thumbnail functions do nothing without one.
ScreenCaptureImpl *initialisedImpl() {
  ScreenCaptureImpl *impl = ScreenCaptureImpl::instance();
  return impl && impl->session() ? impl : nullptr;
}

}  // namespace

extern "C" {

void vumo_windowthumbnail_find_windows_async(bool without_pictures) { g_withoutPictures = without_pictures; }

vumo_windowthumbnail_window_item *vumo_windowthumbnail_find_windows(int32_t *count) {
  return guarded(__func__, static_cast<vumo_windowthumbnail_window_item *>(nullptr),
                 [&, fn = __func__]() -> vumo_windowthumbnail_window_item * {
    THUMBNAIL_LOG("%s", fn);
    if (!count) {
      THUMBNAIL_LOG("%s, count ptr is null", fn);
      return nullptr;
    }
    ScreenCaptureImpl *impl = initialisedImpl();
    if (!impl) return nullptr;
    int n = 0;
    vumo_windowthumbnail_window_item *list = impl->EnumWindowList(&n, g_withoutPictures.load());
    if (list) *count = n;
    return list;
  });
}

void vumo_windowthumbnail_free_windows(vumo_windowthumbnail_window_item *list, int32_t count) {
  guarded(__func__, [&, fn = __func__] {
    THUMBNAIL_LOG("%s", fn);
    // Freeing needs no session: records pushed before uninit still belong to the host.
    if (list) ScreenCaptureImpl::instance()->FreeWindowList(list, count);
  });
}

void vumo_windowthumbnail_set_thumbnailbitmap_size(const vumo_windowthumbnail_size *image_size,
                                                   const vumo_windowthumbnail_size *icon_size) {
  guarded(__func__, [&, fn = __func__] {
    THUMBNAIL_LOG("%s", fn);
    if (image_size) THUMBNAIL_LOG("image_size(%d,%d)", image_size->width, image_size->height);
    if (icon_size) THUMBNAIL_LOG("icon_size(%d,%d)", icon_size->width, icon_size->height);
    if (ScreenCaptureImpl *impl = initialisedImpl()) impl->SetThumbnailSize(image_size, icon_size);
  });
}

bool vumo_windowthumbnail_register(uint32_t window_id) {
  return guarded(__func__, false, [&, fn = __func__] {
    THUMBNAIL_LOG("%s", fn);
    ScreenCaptureImpl *impl = initialisedImpl();
    return impl && impl->RegistTargetWindow(window_id);
  });
}

bool vumo_windowthumbnail_unregister(uint32_t window_id) {
  return guarded(__func__, false, [&, fn = __func__] {
    THUMBNAIL_LOG("%s", fn);
    ScreenCaptureImpl *impl = initialisedImpl();
    return impl && impl->UnRegistTargetWindow(window_id);
  });
}

bool vumo_windowthumbnail_show_source_window(uint32_t window_id, int32_t command) {
  return guarded(__func__, false, [&, fn = __func__] {
    THUMBNAIL_LOG("%s", fn);
    ScreenCaptureImpl *impl = initialisedImpl();
    return impl && impl->ShowTargetWindow(window_id, command);
  });
}

bool vumo_windowthumbnail_window_checkStatus(uint32_t window_id) {
  return guarded(__func__, false, [&, fn = __func__] {
    THUMBNAIL_LOG("%s", fn);
    ScreenCaptureImpl *impl = initialisedImpl();
    return impl && impl->CheckTargetWindow(window_id);
  });
}

void vumo_windowthumbnail_reg_window_status_change_notify(vumo_windowthumbnail_window_status_change_callback callback,
                                                          void *user_data) {
  guarded(__func__, [&, fn = __func__] {
    THUMBNAIL_LOG("%s", fn);
    ScreenCaptureImpl::instance()->registerCallback(VUMO_SCREENCAPTURE_KIND_THUMBNAIL_WINDOW_STATUS_CHANGE,
                                                    reinterpret_cast<VumoCaptureSettings::Callback>(callback),
                                                    user_data);
  });
}

}  // extern "C"
