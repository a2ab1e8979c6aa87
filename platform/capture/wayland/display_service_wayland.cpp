#include "capture/wayland/display_service_wayland.h"

#include "capture/display_layout.h"

namespace vumo::capture::wayland {
namespace {

// A stream says only that a new frame came, not where it differs: a new frame is read whole.
class FrameArrivals : public DisplayChanges {
 public:
  FrameArrivals(std::shared_ptr<ScreenCastSession> session, uint32_t displayId)
      : session_(std::move(session)), displayId_(displayId) {}

  std::optional<std::vector<Rect>> take() override {
    const uint64_t serial = session_->frameSerial(displayId_);
    if (serial != 0 && serial == seen_) return std::vector<Rect>{};
    seen_ = serial;
    return std::nullopt;
  }

 private:
  std::shared_ptr<ScreenCastSession> session_;
  const uint32_t displayId_;
  uint64_t seen_ = 0;
};

}  // namespace

std::vector<Display> DisplayServiceWayland::displays() { return DisplayLayout(session_->monitors()).displays(); }

Image::Ptr DisplayServiceWayland::displayImage(uint32_t displayId) {
  auto bitmap = session_->frame(displayId);
  return bitmap ? std::move(*bitmap).intoImage() : nullptr;
}

std::optional<Bitmap> DisplayServiceWayland::displayBitmap(uint32_t displayId) { return session_->frame(displayId); }

bool DisplayServiceWayland::awaitsFirstPicture(uint32_t displayId) { return session_->awaitsFirstFrame(displayId); }

std::unique_ptr<DisplayChanges> DisplayServiceWayland::watchChanges(uint32_t displayId) {
  return std::make_unique<FrameArrivals>(session_, displayId);
}

}  // namespace vumo::capture::wayland
