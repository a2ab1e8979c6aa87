#pragma once

class VumoWindowThumbnail;

// The thumbnail object the status bridge was registered with, when userData is it; null for any other
// value, so that a bridge called with a stray pointer does nothing.
VumoWindowThumbnail *thumbnailFromUserData(void *userData);
