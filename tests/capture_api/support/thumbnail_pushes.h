#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vumo_windowthumbnail.h"

namespace capture_api_test {

// The host's side of the thumbnail pushes: keeps every record it receives (and frees them at the end).
class ThumbnailPushes {
 public:
  struct Push {
    int status = 0;
    vumo_windowthumbnail_window_item *record = nullptr;
    std::thread::id thread;
  };

  ~ThumbnailPushes();
  // Registers itself as the kind 5 function.
  void registerWithLibrary();
  static void onPush(int status, vumo_windowthumbnail_window_item *record, void *userData);

  // Waits until every push queued so far has reached the host.
  static void drain();
  std::vector<Push> pushes() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Push> pushes_;
};

// 0xAARRGGBB of a bitmap pixel read as the host reads it (red, green, blue, alpha bytes).
uint32_t bitmapPixel(const vumo_windowthumbnail_bitmap &bitmap, int x, int y);

}  // namespace capture_api_test
