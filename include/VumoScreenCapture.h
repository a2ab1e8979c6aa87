#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VumoScreenCaptureDelegate.h"
#include "VumoScreenCaptureModels.h"
#include "vumo_screencapture_export.h"

// The object-style interface: forwards to the C interface and hands its events to a delegate.
class VUMO_SCREENCAPTURE_API VumoScreenCapture {
 public:
  // The one instance of the process, created on first use.
  static const std::shared_ptr<VumoScreenCapture> &sharedInstance();
  ~VumoScreenCapture();
  VumoScreenCapture(const VumoScreenCapture &) = delete;
  VumoScreenCapture &operator=(const VumoScreenCapture &) = delete;

  // Held weakly: events stop when the delegate is gone.
  void setDelegate(const std::shared_ptr<VumoScreenCaptureDelegate> &delegate);
  std::shared_ptr<VumoScreenCaptureDelegate> delegate() const;

  // Initialises the library (nothing more when it already is) and connects this object's event forwarding
  // to it: kinds 1, 3, 4, 6 and 8 then go to the delegate, replacing what the host registered for those
  // kinds through the C functions. Frames reach the delegate on the delivering thread, the rest on the
  // library's main queue.
  void initSDK();
  void uninitSDK();
  // Logs at debug level into folder; a folder that is not plain ASCII keeps the log where it was.
  void setLogFolder(const std::string &folder);
  void setTargetWindow(uint32_t window);
  void setTargetScreen(uint32_t screen);
  void startCapture();
  void stopCapture();
  bool isCapturing();
  void setExcludedWindows(const std::vector<uint32_t> &windows);
  void setExtraWindows(const std::vector<uint32_t> &windows);
  void setFps(int fps);
  void setTimeStampOffset(uint64_t offset);
  VumoScreenCaptureRect getWindowRect(uint32_t window);
  void setCursorVisible(bool visible);
  void enableClickAnimation(bool enable);
  std::vector<std::shared_ptr<VumoScreenCaptureScreenModel>> enumScreenList();
  void setCatureVideoPixelFomat(unsigned long format);

 private:
  VumoScreenCapture();
  void registerBridges();

  class Private;
  std::unique_ptr<Private> d;
};
