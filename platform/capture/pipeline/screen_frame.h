#pragma once

#include <cstdint>
#include <optional>

#include "capture/cursor_service.h"
#include "capture/display_service.h"
#include "capture/image/bitmap.h"
#include "capture/image/image.h"
#include "capture/pipeline/screen_input.h"

namespace vumo::capture {

// What the pointer looked like when a display picture was taken.
struct PointerState {
  std::optional<CursorImage> cursor;
  Point location;  // screen coordinates (bottom-left of the main display, y upwards)
  uint32_t pressedButtons = 0;
};

// Makes the frame the settings ask for out of a picture of the whole display: cut to the crop rectangle,
// with the cursor at its hot spot and a ring around it while a button is held. Its alpha byte is always
// meaningful, so its bytes may go to the host as they are. nullptr when the crop rectangle lies wholly off
// the display or there is no memory for the frame.
Image::Ptr composeScreenFrame(const Display& display, const Image::Ptr& picture, const ScreenInput::Settings& settings,
                              const PointerState& pointer);
// The same out of a picture of the whole display that the caller owns alone (alpha defined): drawn on in
// place and cropped as a view, so no pixel is copied.
Image::Ptr composeScreenFrame(const Display& display, Bitmap&& picture, const ScreenInput::Settings& settings,
                              const PointerState& pointer);
// The whole pixels that composeScreenFrame draws on in a picture of the whole display (width x height),
// clipped to it; empty when it draws nothing.
Rect screenFrameMarksArea(const Display& display, int width, int height, const ScreenInput::Settings& settings,
                          const PointerState& pointer);

}  // namespace vumo::capture
