#pragma once

#include <memory>

class VumoCaptureSettings;
class VumoWindow;

namespace vumo::window {

class ThumbnailMaker;

// Builds the item's record (title, icon, picture) and posts it to the kind 5 function on the main queue;
// without that function nothing is built. The function owns the record from then on; a record that finds
// the kind switched off or the registry closed when its turn comes is freed here.
void pushWindowPicture(const ThumbnailMaker& maker, const std::shared_ptr<VumoCaptureSettings>& settings,
                       const VumoWindow& item);

}  // namespace vumo::window
