#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vumo_screencapture_types.h"

class VumoCaptureSettings;

namespace capture_api_test {

// One report of the window manager, as the host received it.
struct WindowEvent {
  int kind = 0;
  int value = 0;  // kind 1: error code; kind 6: status; kind 8: code
  uint32_t windowId = 0;
  vumo_screencapture_rect rect{};  // kind 6
  int x = 0, y = 0, width = 0, height = 0;  // kind 2
  std::string title;  // kind 8
  std::thread::id thread;
};

// The host's callbacks of kinds 1, 2, 6 and 8, registered on a callback registry.
class WindowEventRecorder {
 public:
  void registerWith(VumoCaptureSettings& settings);

  // Waits for everything posted to the main queue so far, then hands out what arrived and forgets it.
  std::vector<WindowEvent> take();
  // The same, written short: "status 3", "moved", "error 3", "process".
  std::vector<std::string> takeShort();

 private:
  static void onError(int code, void* userData);
  static void onMoved(uint32_t windowId, int x, int y, int width, int height, void* userData);
  static void onStatus(int status, uint32_t windowId, vumo_screencapture_rect rect, void* userData);
  static void onProcessWindow(int code, void* userData, vumo_screencapture_process_window_item item);
  void add(WindowEvent event);

  std::mutex mutex_;
  std::vector<WindowEvent> events_;
};

}  // namespace capture_api_test
