#pragma once

#include <cstddef>
#include <memory>

#include "capture/image/image.h"
#include "vumo_screencapture_types.h"

namespace vumo::window {

// A record of the picture's pixels as the host reads them: red, green, blue, alpha (premultiplied), rows
// of width * 4 bytes. nullptr for an empty picture or without memory.
vumo_windowthumbnail_bitmap* newThumbnailBitmap(const capture::Image& image);
void deleteThumbnailBitmap(vumo_windowthumbnail_bitmap* bitmap);

// Zeroed window records that remember how many they are, so that freeing needs no count from the host.
// Never nullptr (an empty list is a valid allocation) unless memory runs out.
vumo_windowthumbnail_window_item* newThumbnailRecords(size_t count);
// Frees the records with their bitmaps; nullptr does nothing. The number of records freed.
size_t deleteThumbnailRecords(vumo_windowthumbnail_window_item* records);

// Owns records until they are handed to the host, so that a throw while they are filled frees them.
struct ThumbnailRecordsDeleter {
  void operator()(vumo_windowthumbnail_window_item* records) const { deleteThumbnailRecords(records); }
};
using ThumbnailRecordsPtr = std::unique_ptr<vumo_windowthumbnail_window_item, ThumbnailRecordsDeleter>;

}  // namespace vumo::window
