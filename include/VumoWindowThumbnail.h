#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VumoScreenCaptureModels.h"
#include "vumo_screencapture_export.h"

// A picture of the thumbnail interface: rows of width * 4 bytes, top row first, each pixel red, green,
// blue, alpha (alpha premultiplied). It holds its own copy of the pixels.
class VUMO_SCREENCAPTURE_API VumoWindowThumbnailImage {
 public:
  VumoWindowThumbnailImage() = default;
  VumoWindowThumbnailImage(int width, int height, std::vector<uint8_t> pixels);

  bool isEmpty() const { return pixels_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return width_ * 4; }
  const std::vector<uint8_t> &pixels() const { return pixels_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

// One candidate of the window picker.
class VUMO_SCREENCAPTURE_API VumoWindowThumbnailModel {
 public:
  uint32_t handle() const { return handle_; }
  void setHandle(uint32_t handle) { handle_ = handle; }
  const std::string &title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::shared_ptr<const VumoWindowThumbnailImage> &icon() const { return icon_; }
  void setIcon(std::shared_ptr<const VumoWindowThumbnailImage> icon) { icon_ = std::move(icon); }
  const std::shared_ptr<const VumoWindowThumbnailImage> &image() const { return image_; }
  void setImage(std::shared_ptr<const VumoWindowThumbnailImage> image) { image_ = std::move(image); }

 private:
  uint32_t handle_ = 0;
  std::string title_;
  std::shared_ptr<const VumoWindowThumbnailImage> icon_;
  std::shared_ptr<const VumoWindowThumbnailImage> image_;
};

// Receives the pictures that VumoWindowThumbnail was asked for, on the library's main queue.
class VUMO_SCREENCAPTURE_API VumoWindowThumbnailDelegate {
 public:
  virtual ~VumoWindowThumbnailDelegate();
  virtual void onWindowStatus(int status, const std::shared_ptr<VumoWindowThumbnailModel> &thumbnail,
                              const std::shared_ptr<VumoScreenCaptureWindowModel> &window);
};

// The object-style thumbnail interface. Create it after vumo_screencapture_init: it registers itself as
// the receiver of the pushed pictures, replacing any function the host registered (and the reverse).
class VUMO_SCREENCAPTURE_API VumoWindowThumbnail {
 public:
  static const std::shared_ptr<VumoWindowThumbnail> &sharedInstance();
  ~VumoWindowThumbnail();
  VumoWindowThumbnail(const VumoWindowThumbnail &) = delete;
  VumoWindowThumbnail &operator=(const VumoWindowThumbnail &) = delete;

  // Held weakly.
  void setDelegate(const std::shared_ptr<VumoWindowThumbnailDelegate> &delegate);
  std::shared_ptr<VumoWindowThumbnailDelegate> delegate() const;

  // Handle and title of every candidate (no pictures copied); empty before init.
  std::vector<std::shared_ptr<VumoWindowThumbnailModel>> findWindows();
  bool checkWindowStatusWithHandle(uint32_t handle);
  bool showSourceWindowWithHandle(uint32_t handle, uint64_t cmd);
  // The picture arrives through the delegate.
  void registWindowThumbnail(uint32_t handle);

  // width * height pixels of 4 bytes in rows of width * 4 bytes, copied; nullptr for no bytes or a size
  // that is empty or larger than a picture can be.
  static std::shared_ptr<const VumoWindowThumbnailImage> imageRefFromBGRABytes(const void *bytes,
                                                                                VumoScreenCaptureSize imageSize);
  // The same, as an empty image where none could be made; never nullptr.
  static std::shared_ptr<const VumoWindowThumbnailImage> imageFromBRGABytes(const void *bytes,
                                                                             VumoScreenCaptureSize imageSize);

 private:
  VumoWindowThumbnail();

  class Private;
  std::unique_ptr<Private> d;
};
