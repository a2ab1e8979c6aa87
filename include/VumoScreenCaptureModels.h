#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vumo_screencapture_export.h"

// A rectangle in points: origin and size.
struct VumoScreenCaptureRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct VumoScreenCaptureSize {
  double width = 0;
  double height = 0;
};

// The format of one delivered frame.
class VUMO_SCREENCAPTURE_API VumoScreenCaptureVideoCaptureFormatModel {
 public:
  int width() const { return width_; }
  void setWidth(int width) { width_ = width; }
  int height() const { return height_; }
  void setHeight(int height) { height_ = height; }
  // Bytes per row of each plane; frames have one.
  const std::vector<int> &strides() const { return strides_; }
  void setStrides(std::vector<int> strides) { strides_ = std::move(strides); }
  int rotation() const { return rotation_; }
  void setRotation(int rotation) { rotation_ = rotation; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<int> strides_;
  int rotation_ = 0;
};

// One screen: its display id and whether it is the main display.
class VUMO_SCREENCAPTURE_API VumoScreenCaptureScreenModel {
 public:
  uint32_t name() const { return name_; }
  void setName(uint32_t name) { name_ = name; }
  bool isPrimary() const { return isPrimary_; }
  void setIsPrimary(bool primary) { isPrimary_ = primary; }

 private:
  uint32_t name_ = 0;
  bool isPrimary_ = false;
};

// One window: its id and title (UTF-8).
class VUMO_SCREENCAPTURE_API VumoScreenCaptureWindowModel {
 public:
  uint32_t handle() const { return handle_; }
  void setHandle(uint32_t handle) { handle_ = handle; }
  const std::string &title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

 private:
  uint32_t handle_ = 0;
  std::string title_;
};
