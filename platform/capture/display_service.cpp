#include "capture/display_service.h"

#include <algorithm>

namespace vumo::capture {

std::optional<Bitmap> DisplayService::displayBitmap(uint32_t displayId) {
  const Image::Ptr picture = displayImage(displayId);
  if (!picture) return std::nullopt;
  return Bitmap::copyOf(*picture);
}

bool DisplayService::awaitsFirstPicture(uint32_t) { return false; }

std::unique_ptr<DisplayChanges> DisplayService::watchChanges(uint32_t) { return nullptr; }

bool DisplayService::readAreas(uint32_t, Bitmap&, const std::vector<Rect>&) { return false; }

std::optional<Display> findDisplay(const std::vector<Display>& displays, uint32_t id) {
  auto it = std::find_if(displays.begin(), displays.end(), [id](const Display& d) { return d.id == id; });
  if (it == displays.end()) return std::nullopt;
  return *it;
}

std::optional<Display> mainDisplay(const std::vector<Display>& displays) {
  auto it = std::find_if(displays.begin(), displays.end(), [](const Display& d) { return d.isMain; });
  if (it == displays.end()) return std::nullopt;
  return *it;
}

}  // namespace vumo::capture
