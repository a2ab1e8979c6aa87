#pragma once

#include <cstdint>
#include <memory>

#include "VumoScreenCaptureModels.h"
#include "vumo_screencapture_export.h"

// Receives the events of VumoScreenCapture. Override only what you need: the others do nothing. Frames
// arrive on the thread that delivers them; everything else arrives on the library's main queue.
class VUMO_SCREENCAPTURE_API VumoScreenCaptureDelegate {
 public:
  virtual ~VumoScreenCaptureDelegate();

  // data and format are valid during the call only; copy what you keep.
  virtual void onCaptureFrameAvalilable(const void *data, int length, uint64_t referenceTime, int referenceTimeScale,
                                        const std::shared_ptr<VumoScreenCaptureVideoCaptureFormatModel> &format);
  virtual void onCaptureFrameAvalilable(const void *data, int length, uint64_t referenceTime, int referenceTimeScale,
                                        uint32_t windowID,
                                        const std::shared_ptr<VumoScreenCaptureVideoCaptureFormatModel> &format);
  virtual void onCaptureError(int errorCode);
  virtual void onCaptureWindowStatusChangeStatus(int status, uint32_t windowHandle, VumoScreenCaptureRect rect);
  virtual void onCaptureProcessWindowChangeStatus(int code, const std::shared_ptr<VumoScreenCaptureWindowModel> &window);
};
