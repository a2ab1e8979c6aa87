#pragma once

// What the host is told about a captured window through the window status callback.
enum VumoWindowStatus : int {
  VumoWindowStatusDestroyed = 1,
  VumoWindowStatusMinimized = 3,
  VumoWindowStatusActive = 4,
  VumoWindowStatusInactive = 5,
  VumoWindowStatusNormal = 6,
  VumoWindowStatusHidden = 7,
  VumoWindowStatusMoved = 8,
  VumoWindowStatusOffScreen = 11,
};
