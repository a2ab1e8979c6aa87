#pragma once

#include <cstdint>
#include <optional>

#include "capture/geometry.h"
#include "capture/image/image.h"
#include "capture/pixel_buffer/pixel_buffer.h"

// The steps a window frame goes through after its snapshot: crop, scaling, the captured area reported to
// the host, and the pixel buffer the host receives.
namespace vumo::window {

// The pixels of `frame` that the crop (window points from the top-left corner, of a frame `pointsWide`
// points wide) covers, clipped to the frame; the whole frame for a crop with no positive width or height;
// nullopt when the crop lies wholly outside the frame.
std::optional<capture::Rect> cropArea(const capture::Image& frame, const capture::Rect& crop, double pointsWide);

// The largest side of a scaled frame; larger requests are scaled down to it, keeping their proportions.
constexpr int kMaxScaledSide = 8192;

// The frame drawn into a zeroed output of `size` pixels: mode 0 fits it, 1 fills, others stretch. The
// frame unchanged when a side is below one pixel; nullptr without memory.
capture::Image::Ptr scaleFrame(const capture::Image::Ptr& frame, const capture::Size& size, int32_t mode);

// The area reported as captured, in the target's coordinates: the window, or the crop limited to the
// window's size, at the crop's place.
capture::Rect capturedArea(const capture::Rect& windowBounds, const capture::Rect& crop);

// A buffer with the frame's pixels in tight rows, alpha defined: its own copy, or for a frame this path
// drew itself (`drawnHere`: tight rows, alpha defined, shared read-only) the frame's memory, kept alive by
// the buffer. Empty without memory.
capture::PixelBufferRef frameBuffer(const capture::Image::Ptr& frame, bool drawnHere);

}  // namespace vumo::window
