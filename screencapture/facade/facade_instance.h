#pragma once

class VumoScreenCapture;

// The facade object that the bridges were registered with, when userData is it; null for any other value,
// so that a bridge called with a stray pointer does nothing.
VumoScreenCapture *facadeFromUserData(void *userData);
