#pragma once

#include "vumo_screencapture_types.h"

// What the host is told about a captured window through the window status callback; the numbers are
// those of the public header.
enum VumoWindowStatus : int {
  VumoWindowStatusDestroyed = VUMO_SCREENCAPTURE_WINDOW_STATUS_DESTROYED,
  VumoWindowStatusMinimized = VUMO_SCREENCAPTURE_WINDOW_STATUS_MINIMIZED,
  VumoWindowStatusActive = VUMO_SCREENCAPTURE_WINDOW_STATUS_ACTIVE,
  VumoWindowStatusInactive = VUMO_SCREENCAPTURE_WINDOW_STATUS_INACTIVE,
  VumoWindowStatusNormal = VUMO_SCREENCAPTURE_WINDOW_STATUS_NORMAL,
  VumoWindowStatusHidden = VUMO_SCREENCAPTURE_WINDOW_STATUS_HIDDEN,
  VumoWindowStatusMoved = VUMO_SCREENCAPTURE_WINDOW_STATUS_MOVED,
  VumoWindowStatusOffScreen = VUMO_SCREENCAPTURE_WINDOW_STATUS_OFF_SCREEN,
};
