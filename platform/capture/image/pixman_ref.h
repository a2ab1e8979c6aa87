#pragma once

#include <pixman.h>

#include <memory>

#include "capture/image/image.h"

namespace vumo::capture {

struct PixmanImageUnref {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageUnref>;

// The image's stored pixels as a composite source (pixman never writes to a source). Where the alpha
// byte is padding, pixman ignores it and treats every pixel as opaque.
PixmanImage pixmanSource(const Image& image);

}  // namespace vumo::capture
