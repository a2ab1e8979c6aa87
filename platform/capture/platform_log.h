#pragma once

// The platform layer writes its own faults through the capture library's log call, under the module
// names "PixelBuffer", "X11", "ScreenInput" and "Platform".
#include "screencapture/log/LogPrint.h"
