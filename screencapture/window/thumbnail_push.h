#pragma once

#include <memory>

class VumoCaptureSettings;
class VumoWindow;

namespace vumo::window {

class ThumbnailMaker;

// Builds the item's record (title, icon, picture) and posts it to the kind 5 function on the main queue;
// without that function nothing is built. The function owns the record from then on.
void pushWindowPicture(const ThumbnailMaker& maker, const VumoCaptureSettings& settings, const VumoWindow& item);

}  // namespace vumo::window
