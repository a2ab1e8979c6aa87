#include "VumoWindowThumbnail.h"

#include <atomic>
#include <cstring>

#include "capture/dispatch/semaphore.h"
#include "screencapture/facade/thumbnail_instance.h"
#include "vumo_screencapture.h"

namespace {

// The live instance, for checking the user data the status bridge receives.
std::atomic<VumoWindowThumbnail *> g_live{nullptr};

// Sides beyond this are no picture anyone could mean (and would overflow the byte count).
constexpr double kMaxImageSide = 1 << 15;

}  // namespace

class VumoWindowThumbnail::Private {
 public:
  // Guards only the delegate reference; delegate methods run outside it.
  vumo::capture::Semaphore lock{1};
  std::weak_ptr<VumoWindowThumbnailDelegate> delegate;
};

VumoWindowThumbnailImage::VumoWindowThumbnailImage(int width, int height, std::vector<uint8_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

VumoWindowThumbnailDelegate::~VumoWindowThumbnailDelegate() = default;

void VumoWindowThumbnailDelegate::onWindowStatus(int, const std::shared_ptr<VumoWindowThumbnailModel> &,
                                                 const std::shared_ptr<VumoScreenCaptureWindowModel> &) {}

const std::shared_ptr<VumoWindowThumbnail> &VumoWindowThumbnail::sharedInstance() {
  // Never destroyed: pushes registered with it may still arrive while the process ends.
  static const auto *const instance = new std::shared_ptr<VumoWindowThumbnail>(new VumoWindowThumbnail);
  return *instance;
}

VumoWindowThumbnail *thumbnailFromUserData(void *userData) {
  VumoWindowThumbnail *live = g_live.load();
  return userData && userData == live ? live : nullptr;
}

VumoWindowThumbnail::VumoWindowThumbnail() : d(new Private) {
  g_live = this;
  vumo_windowthumbnail_reg_window_status_change_notify(vumo_windowthumbnail_window_status_change_notify, this);
}

VumoWindowThumbnail::~VumoWindowThumbnail() {
  g_live = nullptr;
  vumo_windowthumbnail_reg_window_status_change_notify(nullptr, nullptr);
}

void VumoWindowThumbnail::setDelegate(const std::shared_ptr<VumoWindowThumbnailDelegate> &delegate) {
  d->lock.wait();
  d->delegate = delegate;
  d->lock.signal();
}

std::shared_ptr<VumoWindowThumbnailDelegate> VumoWindowThumbnail::delegate() const {
  d->lock.wait();
  auto delegate = d->delegate.lock();
  d->lock.signal();
  return delegate;
}

std::vector<std::shared_ptr<VumoWindowThumbnailModel>> VumoWindowThumbnail::findWindows() {
  std::vector<std::shared_ptr<VumoWindowThumbnailModel>> models;
  int32_t count = 0;
  vumo_windowthumbnail_window_item *list = vumo_windowthumbnail_find_windows(&count);
  if (!list) return models;
  for (int32_t i = 0; i < count; ++i) {
    auto model = std::make_shared<VumoWindowThumbnailModel>();
    model->setHandle(list[i].window_id);
    model->setTitle(std::string(list[i].title, strnlen(list[i].title, sizeof(list[i].title))));
    models.push_back(std::move(model));
  }
  vumo_windowthumbnail_free_windows(list, count);
  return models;
}

bool VumoWindowThumbnail::checkWindowStatusWithHandle(uint32_t handle) {
  return vumo_windowthumbnail_window_checkStatus(handle);
}

bool VumoWindowThumbnail::showSourceWindowWithHandle(uint32_t handle, uint64_t cmd) {
  return vumo_windowthumbnail_show_source_window(handle, static_cast<int32_t>(cmd));
}

void VumoWindowThumbnail::registWindowThumbnail(uint32_t handle) { vumo_windowthumbnail_register(handle); }

std::shared_ptr<const VumoWindowThumbnailImage> VumoWindowThumbnail::imageRefFromBGRABytes(
    const void *bytes, VumoScreenCaptureSize imageSize) {
  if (!bytes || !(imageSize.width >= 1 && imageSize.height >= 1)) return nullptr;
  if (imageSize.width > kMaxImageSide || imageSize.height > kMaxImageSide) return nullptr;
  const int width = static_cast<int>(imageSize.width);
  const int height = static_cast<int>(imageSize.height);
  const auto *first = static_cast<const uint8_t *>(bytes);
  std::vector<uint8_t> pixels(first, first + static_cast<size_t>(width) * height * 4);
  return std::make_shared<VumoWindowThumbnailImage>(width, height, std::move(pixels));
}

std::shared_ptr<const VumoWindowThumbnailImage> VumoWindowThumbnail::imageFromBRGABytes(
    const void *bytes, VumoScreenCaptureSize imageSize) {
  auto image = imageRefFromBGRABytes(bytes, imageSize);
  return image ? image : std::make_shared<VumoWindowThumbnailImage>();
}
