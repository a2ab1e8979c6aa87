#include "screencapture/window/thumbnail_records.h"

#include <cstring>
#include <new>

#include "capture/image/image_ops.h"

namespace vumo::window {
namespace {

// Sits in front of the records; aligned like them so that the first record starts aligned.
struct alignas(alignof(vumo_windowthumbnail_window_item)) RecordsHeader {
  size_t count;
};

RecordsHeader* headerOf(vumo_windowthumbnail_window_item* records) {
  return reinterpret_cast<RecordsHeader*>(reinterpret_cast<char*>(records) - sizeof(RecordsHeader));
}

}  // namespace

vumo_windowthumbnail_bitmap* newThumbnailBitmap(const capture::Image& image) {
  if (image.width() <= 0 || image.height() <= 0) return nullptr;
  const std::vector<uint8_t> rows = capture::rgbaRows(image);
  auto* bitmap = new (std::nothrow) vumo_windowthumbnail_bitmap();
  if (!bitmap) return nullptr;
  bitmap->data = new (std::nothrow) uint8_t[rows.size()];
  if (!bitmap->data) {
    delete bitmap;
    return nullptr;
  }
  std::memcpy(bitmap->data, rows.data(), rows.size());
  bitmap->width = image.width();
  bitmap->height = image.height();
  bitmap->bits_per_pixel = 32;
  bitmap->length = static_cast<uint32_t>(rows.size());
  bitmap->bytes_per_row = image.width() * 4;
  return bitmap;
}

void deleteThumbnailBitmap(vumo_windowthumbnail_bitmap* bitmap) {
  if (!bitmap) return;
  delete[] bitmap->data;
  delete bitmap;
}

vumo_windowthumbnail_window_item* newThumbnailRecords(size_t count) {
  if (count > (SIZE_MAX - sizeof(RecordsHeader)) / sizeof(vumo_windowthumbnail_window_item)) return nullptr;
  void* block = ::operator new(sizeof(RecordsHeader) + count * sizeof(vumo_windowthumbnail_window_item),
                               std::nothrow);
  if (!block) return nullptr;
  auto* header = new (block) RecordsHeader{count};
  auto* records = reinterpret_cast<vumo_windowthumbnail_window_item*>(header + 1);
  std::memset(static_cast<void*>(records), 0, count * sizeof(vumo_windowthumbnail_window_item));
  return records;
}

size_t deleteThumbnailRecords(vumo_windowthumbnail_window_item* records) {
  if (!records) return 0;
  RecordsHeader* header = headerOf(records);
  const size_t count = header->count;
  for (size_t i = 0; i < count; ++i) {
    deleteThumbnailBitmap(records[i].icon);
    deleteThumbnailBitmap(records[i].image);
  }
  ::operator delete(header);
  return count;
}

}  // namespace vumo::window
