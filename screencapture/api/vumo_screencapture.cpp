// The exported C functions: each logs its own name and forwards to the library-wide object.
#include "vumo_screencapture.h"

#include <memory>

#include "screencapture/api/ScreenCaptureImpl.h"
#include "screencapture/boundary/c_boundary.h"
#include "screencapture/callbacks/record_title.h"
#include "screencapture/log/LogPrint.h"

using vumo::kLogNotice;
using vumo::boundary::guarded;
namespace log_module = vumo::log_module;

#define API_LOG(...) LogPrint(kLogNotice, log_module::kScreenCapture, __LINE__, __VA_ARGS__)

namespace {

// Runs `call` on the library-wide object; `fallback` when it is missing.
template <typename Result, typename Call>
Result withImpl(Result fallback, Call call) {
  ScreenCaptureImpl *impl = ScreenCaptureImpl::instance();
  return impl ? call(*impl) : fallback;
}

template <typename Call>
void withImpl(Call call) {
  if (ScreenCaptureImpl *impl = ScreenCaptureImpl::instance()) call(*impl);
}

template <typename Function>
void registerKind(int kind, Function callback, void *userData) {
  withImpl([&](ScreenCaptureImpl &impl) {
    impl.registerCallback(kind, reinterpret_cast<VumoCaptureSettings::Callback>(callback), userData);
  });
}

}  // namespace

extern "C" {

void vumo_screencapture_init(void) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s", fn);
    withImpl([](ScreenCaptureImpl &impl) { impl.Init(); });
  });
}

void vumo_screencapture_uninit(void) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s", fn);
    withImpl([](ScreenCaptureImpl &impl) { impl.UnInit(); });
  });
}

void vumo_screencapture_set_log_level(int level, const char *log_folder) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s log level:%d log folder:%s", fn, level, log_folder ? log_folder : "(null)");
    withImpl([&](ScreenCaptureImpl &impl) { impl.SetLogLevel(level, log_folder); });
  });
}

void vumo_screencapture_start_capture(void) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s", fn);
    withImpl([](ScreenCaptureImpl &impl) { impl.StartCapture(); });
  });
}

void vumo_screencapture_stop_capture(void) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s", fn);
    withImpl([](ScreenCaptureImpl &impl) { impl.StopCapture(); });
  });
}

bool vumo_screencapture_is_capturing(void) {
  return guarded(__func__, false, [&, fn = __func__] {
    API_LOG("%s", fn);
    return withImpl(false, [](ScreenCaptureImpl &impl) { return impl.IsCapture(); });
  });
}

void vumo_screencapture_set_fps(int fps) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s, fps: %d", fn, fps);
    withImpl([&](ScreenCaptureImpl &impl) { impl.SetFPS(fps); });
  });
}

void vumo_screencapture_set_excluded_windows(const uint32_t *windows, int count, bool add) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s", fn);
    withImpl([&](ScreenCaptureImpl &impl) { impl.SetExcludedWindows(windows, count, add); });
  });
}

void vumo_screencapture_set_timestamp_offset(uint64_t offset) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s, %llu", fn, static_cast<unsigned long long>(offset));
    withImpl([&](ScreenCaptureImpl &impl) { impl.SetTimeStampOffset(offset); });
  });
}

void vumo_screencapture_set_resolution(int width, int height) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s,width %d , height%d", fn, width, height);
    withImpl([&](ScreenCaptureImpl &impl) { impl.SetResolution(width, height); });
  });
}

void vumo_screencapture_set_resolution_mode(int mode) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s, mode: %d", fn, mode);
    withImpl([&](ScreenCaptureImpl &impl) { impl.SetTargetWindowResolutionMode(mode); });
  });
}

bool vumo_screencapture_set_target_window(uint32_t window) {
  return guarded(__func__, false, [&, fn = __func__] {
    return withImpl(false, [&](ScreenCaptureImpl &impl) {
      if (window == 0) window = impl.mainDisplayID();
      API_LOG("%s, %u", fn, window);
      return impl.SetTargetWindow(window);
    });
  });
}

bool vumo_screencapture_set_extra_target_windows(const uint32_t *windows, int count, bool add) {
  return guarded(__func__, false, [&, fn = __func__] {
    API_LOG("%s", fn);
    return withImpl(false, [&](ScreenCaptureImpl &impl) { return impl.SetExtraWindows(windows, count, add); });
  });
}

bool vumo_screencapture_set_target_window_mode(int mode) {
  return guarded(__func__, false, [&, fn = __func__] {
    API_LOG("%s, %d", fn, mode);
    return withImpl(false, [&](ScreenCaptureImpl &impl) { return impl.SetTargetWindowMode(mode); });
  });
}

bool vumo_screencapture_set_target_window_rect(int left, int top, int width, int height) {
  return guarded(__func__, false, [&, fn = __func__] {
    API_LOG("%s, left: %d, top: %d, width: %d, height: %d", fn, left, top, width, height);
    return withImpl(false,
                    [&](ScreenCaptureImpl &impl) { return impl.SetTargetWindowRect(left, top, width, height); });
  });
}

void vumo_screencapture_activate_window_when_capturing(uint32_t window) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("this method is abandon\xef\xbc\x8cuse vumo_windowthumbnail_show_source_window instead %s, %u", fn,
            window);
  });
}

bool vumo_screencapture_set_target_rect(uint32_t screen_id, int left, int top, int width, int height) {
  return guarded(__func__, false, [&, fn = __func__] {
    API_LOG("%s, screenID: %u, left: %d, top: %d, width: %d, height: %d", fn, screen_id, left, top, width,
            height);
    return withImpl(false, [&](ScreenCaptureImpl &impl) {
      return impl.SetTargetRect(screen_id, left, top, width, height);
    });
  });
}

bool vumo_screencapture_set_target_screen_rect(uint32_t screen_id, int left, int top, int width, int height) {
  return vumo_screencapture_set_target_rect(screen_id, left, top, width, height);
}

bool vumo_screencapture_set_target_screen(uint32_t screen_id) {
  return guarded(__func__, false, [&, fn = __func__] {
    API_LOG("%s, %u", fn, screen_id);
    return withImpl(false, [&](ScreenCaptureImpl &impl) { return impl.SetTargetScreen(screen_id); });
  });
}

void vumo_screencapture_set_cursor_visible(bool visible) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s, %d", fn, visible ? 1 : 0);
    withImpl([&](ScreenCaptureImpl &impl) { impl.SetCursorVisible(visible); });
  });
}

void vumo_screencapture_enable_click_animation(bool enable) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s, %d", fn, enable ? 1 : 0);
    withImpl([&](ScreenCaptureImpl &impl) { impl.EnableMouseClickAnimation(enable); });
  });
}

void vumo_screencapture_get_virtual_desktop_rect(void) {
  guarded(__func__, [fn = __func__] { API_LOG("%s", fn); });
}

vumo_screencapture_screen_item *vumo_screencapture_enum_screen_list(uint32_t *count) {
  return guarded(__func__, static_cast<vumo_screencapture_screen_item *>(nullptr),
                 [&, fn = __func__]() -> vumo_screencapture_screen_item * {
    API_LOG("%s", fn);
    if (!count) {
      API_LOG("%s, count ptr is null", fn);
      return nullptr;
    }
    *count = 0;
    return withImpl<vumo_screencapture_screen_item *>(
        nullptr, [&](ScreenCaptureImpl &impl) { return impl.EnumScreenList(count); });
  });
}

void vumo_screencapture_free_screen_list(vumo_screencapture_screen_item *list) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s", fn);
    if (!list) return;
    withImpl([&](ScreenCaptureImpl &impl) { impl.FreeScreenList(list); });
  });
}

vumo_screencapture_window_item *vumo_screencapture_enum_window_list(int flag, int *count) {
  return guarded(__func__, static_cast<vumo_screencapture_window_item *>(nullptr),
                 [&, fn = __func__]() -> vumo_screencapture_window_item * {
    (void)flag;  // accepted for compatibility; the list is the same either way
    API_LOG("%s", fn);
    if (!count) {
      API_LOG("%s, count ptr is null", fn);
      return nullptr;
    }
    *count = 0;
    int n = 0;
    // The thumbnail records are only read here; they go back on every way out, a throw included.
    const auto freeRecords = [&n](vumo_windowthumbnail_window_item *records) {
      withImpl([&](ScreenCaptureImpl &impl) { impl.FreeWindowList(records, n); });
    };
    const std::unique_ptr<vumo_windowthumbnail_window_item, decltype(freeRecords)> records(
        withImpl<vumo_windowthumbnail_window_item *>(
            nullptr, [&](ScreenCaptureImpl &impl) { return impl.EnumWindowList(&n, true); }),
        freeRecords);
    auto items = std::make_unique<vumo_screencapture_window_item[]>(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i) {
      items[i].handle = records.get()[i].window_id;
      vumo::copyRecordTitle(items[i].title, records.get()[i].title);
    }
    *count = n;
    return items.release();
  });
}

void vumo_screencapture_free_window_list(vumo_screencapture_window_item *list) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s", fn);
    delete[] list;
  });
}

void vumo_screencapture_set_capture_video_pixel_format(int format) {
  guarded(__func__, [&, fn = __func__] {
    API_LOG("%s  %d", fn, format);
    withImpl([&](ScreenCaptureImpl &impl) { impl.SetVideoPixelFormat(format); });
  });
}

bool vumo_screencapture_get_window_rect(uint32_t window, vumo_screencapture_rect *rect) {
  // Like an unknown window when the work fails: all zero, and true as documented.
  return guarded(__func__, true, [&, fn = __func__] {
    API_LOG("%s", fn);
    if (!rect) return true;
    *rect = vumo_screencapture_rect{};
    *rect = withImpl(vumo_screencapture_rect{}, [&](ScreenCaptureImpl &impl) { return impl.GetWindowRect(window); });
    return true;
  });
}

// One registration function per callback kind, each logging its own name.
#define VUMO_REGISTRATION(name, kind)                                                        \
  void vumo_screencapture_reg_##name##_notify(vumo_screencapture_##name##_callback callback, \
                                              void *user_data) {                             \
    guarded(__func__, [&, fn = __func__] {                                                                  \
      API_LOG("%s", fn);                                                               \
      registerKind(kind, callback, user_data);                                               \
    });                                                                                      \
  }

VUMO_REGISTRATION(capture_error, VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR)
VUMO_REGISTRATION(captured_window_moved, VUMO_SCREENCAPTURE_KIND_CAPTURED_WINDOW_MOVED)
VUMO_REGISTRATION(captured_frame_available, VUMO_SCREENCAPTURE_KIND_CAPTURED_FRAME_AVAILABLE)
VUMO_REGISTRATION(mutiple_captured_frame_available, VUMO_SCREENCAPTURE_KIND_MUTIPLE_CAPTURED_FRAME_AVAILABLE)
VUMO_REGISTRATION(captured_window_status_change, VUMO_SCREENCAPTURE_KIND_CAPTURED_WINDOW_STATUS_CHANGE)
VUMO_REGISTRATION(capture_process_window_change, VUMO_SCREENCAPTURE_KIND_CAPTURE_PROCESS_WINDOW_CHANGE)
VUMO_REGISTRATION(captured_rect_change, VUMO_SCREENCAPTURE_KIND_CAPTURED_RECT_CHANGE)

#undef VUMO_REGISTRATION

}  // extern "C"
