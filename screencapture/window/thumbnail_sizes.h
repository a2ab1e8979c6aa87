#pragma once

#include "capture/geometry.h"

namespace vumo::window {

// The picture and icon bounds of the window manager, in pixels.
struct ThumbnailBounds {
  capture::Size image{400, 400};
  capture::Size icon{100, 100};
};

// The longer side of the picture gets its bound: the width bound for landscape pictures, the height
// bound for portrait and square ones; the other side keeps the proportions.
capture::Size pictureTargetSize(const capture::Size& bound, const capture::Size& picture);
// Here the bound's orientation decides: a bound wider than high fixes the width, any other the height.
capture::Size iconTargetSize(const capture::Size& bound, const capture::Size& icon);

// A host's bound as the manager keeps it: sides above kMaxThumbnailSide are cut to it (so that a
// mistaken size cannot ask for gigabytes), and the cut is logged.
constexpr int kMaxThumbnailSide = 4096;
capture::Size cappedThumbnailBound(int width, int height, const char* what);

}  // namespace vumo::window
