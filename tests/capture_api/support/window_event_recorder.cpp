#include "support/window_event_recorder.h"

#include "VumoCaptureSettings.h"
#include "capture/dispatch/main_queue.h"

namespace capture_api_test {

void WindowEventRecorder::registerWith(VumoCaptureSettings& settings) {
  settings.registerCallback(1, &WindowEventRecorder::onError, this);
  settings.registerCallback(2, &WindowEventRecorder::onMoved, this);
  settings.registerCallback(6, &WindowEventRecorder::onStatus, this);
  settings.registerCallback(8, &WindowEventRecorder::onProcessWindow, this);
}

std::vector<WindowEvent> WindowEventRecorder::take() {
  vumo::capture::mainQueue()->waitForQueued();
  std::lock_guard<std::mutex> lock(mutex_);
  return std::move(events_);
}

std::vector<std::string> WindowEventRecorder::takeShort() {
  std::vector<std::string> out;
  for (const WindowEvent& e : take()) {
    if (e.kind == 1) out.push_back("error " + std::to_string(e.value));
    if (e.kind == 2) out.push_back("moved");
    if (e.kind == 6) out.push_back("status " + std::to_string(e.value));
    if (e.kind == 8) out.push_back("process");
  }
  return out;
}

void WindowEventRecorder::add(WindowEvent event) {
  event.thread = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::move(event));
}

void WindowEventRecorder::onError(int code, void* userData) {
  WindowEvent e;
  e.kind = 1;
  e.value = code;
  static_cast<WindowEventRecorder*>(userData)->add(e);
}

void WindowEventRecorder::onMoved(uint32_t windowId, int x, int y, int width, int height, void* userData) {
  WindowEvent e;
  e.kind = 2;
  e.windowId = windowId;
  e.x = x;
  e.y = y;
  e.width = width;
  e.height = height;
  static_cast<WindowEventRecorder*>(userData)->add(e);
}

void WindowEventRecorder::onStatus(int status, uint32_t windowId, vumo_screencapture_rect rect, void* userData) {
  WindowEvent e;
  e.kind = 6;
  e.value = status;
  e.windowId = windowId;
  e.rect = rect;
  static_cast<WindowEventRecorder*>(userData)->add(e);
}

void WindowEventRecorder::onProcessWindow(int code, void* userData, vumo_screencapture_process_window_item item) {
  WindowEvent e;
  e.kind = 8;
  e.value = code;
  e.windowId = item.handle;
  e.title = item.title;
  static_cast<WindowEventRecorder*>(userData)->add(e);
}

}  // namespace capture_api_test
