#include "VumoScreenCaptureDelegate.h"

// Empty bodies: a delegate receives only the events it overrides.
VumoScreenCaptureDelegate::~VumoScreenCaptureDelegate() = default;

void VumoScreenCaptureDelegate::onCaptureFrameAvalilable(
    const void *, int, uint64_t, int, const std::shared_ptr<VumoScreenCaptureVideoCaptureFormatModel> &) {}

void VumoScreenCaptureDelegate::onCaptureFrameAvalilable(
    const void *, int, uint64_t, int, uint32_t, const std::shared_ptr<VumoScreenCaptureVideoCaptureFormatModel> &) {}

void VumoScreenCaptureDelegate::onCaptureError(int) {}

void VumoScreenCaptureDelegate::onCaptureWindowStatusChangeStatus(int, uint32_t, VumoScreenCaptureRect) {}

void VumoScreenCaptureDelegate::onCaptureProcessWindowChangeStatus(
    int, const std::shared_ptr<VumoScreenCaptureWindowModel> &) {}
