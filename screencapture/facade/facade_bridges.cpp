// The callbacks that VumoScreenCapture registers for itself: frames reach its delegate on the delivering
// thread, every other event on the main queue.
#include <cstring>
#include <string>

#include "VumoScreenCapture.h"
#include "capture/dispatch/main_queue.h"
#include "screencapture/boundary/c_boundary.h"
#include "screencapture/facade/facade_instance.h"
#include "vumo_screencapture.h"

namespace {

std::shared_ptr<VumoScreenCaptureVideoCaptureFormatModel> formatModel(
    const vumo_screencapture_video_frame_format *format) {
  auto model = std::make_shared<VumoScreenCaptureVideoCaptureFormatModel>();
  if (format) {
    model->setWidth(format->width);
    model->setHeight(format->height);
    model->setRotation(format->rotation);
    model->setStrides({format->strides[0]});
  }
  return model;
}

// Calls `deliver` at once with the facade's delegate, if it has one.
template <typename Deliver>
void now(void *userData, Deliver deliver) {
  VumoScreenCapture *facade = facadeFromUserData(userData);
  if (!facade) return;
  if (const auto delegate = facade->delegate()) deliver(*delegate);
}

// Calls `deliver` with the facade's delegate, if it still has one, on the main queue.
template <typename Deliver>
void onMainQueue(void *userData, Deliver deliver) {
  VumoScreenCapture *facade = facadeFromUserData(userData);
  if (!facade) return;
  vumo::capture::mainQueue()->async([facade, deliver = std::move(deliver)] {
    // The delegate is the host's code: what it throws stops here, not in the queue's thread.
    vumo::boundary::guarded("delegate", [&] {
      if (const auto delegate = facade->delegate()) deliver(*delegate);
    });
  });
}

}  // namespace

extern "C" {

void vumo_screencapture_captured_frame_available_notify(const void *data, uint32_t length,
                                                         const vumo_screencapture_video_frame_format *format,
                                                         uint64_t reference_time, uint32_t reference_time_scale,
                                                         void *user_data) {
  vumo::boundary::guarded(__func__, [&] {
    const auto model = formatModel(format);
    now(user_data, [&](VumoScreenCaptureDelegate &delegate) {
      delegate.onCaptureFrameAvalilable(data, static_cast<int>(length), reference_time,
                                        static_cast<int>(reference_time_scale), model);
    });
  });
}

void vumo_screencapture_mutiple_captured_frame_available_notify(const void *data, uint32_t length,
                                                                 const vumo_screencapture_video_frame_format *format,
                                                                 uint64_t reference_time,
                                                                 uint32_t reference_time_scale, uint32_t window_id,
                                                                 void *user_data) {
  vumo::boundary::guarded(__func__, [&] {
    const auto model = formatModel(format);
    now(user_data, [&](VumoScreenCaptureDelegate &delegate) {
      delegate.onCaptureFrameAvalilable(data, static_cast<int>(length), reference_time,
                                        static_cast<int>(reference_time_scale), window_id, model);
    });
  });
}

void vumo_screencapture_capture_error_notify(int error_code, void *user_data) {
  vumo::boundary::guarded(__func__, [&] {
    onMainQueue(user_data, [error_code](VumoScreenCaptureDelegate &delegate) { delegate.onCaptureError(error_code); });
  });
}

void vumo_screencapture_captured_window_status_change_notify(int status, uint32_t window_id,
                                                              vumo_screencapture_rect rect, void *user_data) {
  vumo::boundary::guarded(__func__, [&] {
    const VumoScreenCaptureRect bounds{static_cast<double>(rect.left), static_cast<double>(rect.top),
                                       static_cast<double>(rect.right) - rect.left,
                                       static_cast<double>(rect.bottom) - rect.top};
    onMainQueue(user_data, [status, window_id, bounds](VumoScreenCaptureDelegate &delegate) {
      delegate.onCaptureWindowStatusChangeStatus(status, window_id, bounds);
    });
  });
}

void vumo_screencapture_capture_process_window_change_notify(int code, void *user_data,
                                                              vumo_screencapture_process_window_item item) {
  vumo::boundary::guarded(__func__, [&] {
    auto window = std::make_shared<VumoScreenCaptureWindowModel>();
    window->setHandle(item.handle);
    // The record comes from the host's side: never read past the field.
    window->setTitle(std::string(item.title, strnlen(item.title, sizeof(item.title))));
    onMainQueue(user_data, [code, window](VumoScreenCaptureDelegate &delegate) {
      delegate.onCaptureProcessWindowChangeStatus(code, window);
    });
  });
}

}  // extern "C"
