// Drives the C interface with random call sequences on the simulated platform. Every input is a program:
// one byte picks a call, the bytes after it give its arguments. Arrays handed to the library are never
// shorter than the count says (that would be the host's fault), but counts may be negative or zero with a
// null array, and ids, rates, rectangles and formats take any value. Pixel-buffer handles may be live ones a
// frame callback kept, released ones, foreign pointers or null. Each input ends with uninit, so frames
// still in flight race with the release.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "VumoCaptureSession.h"
#include "VumoScreenCapture.h"
#include "capture/image/image.h"
#include "capture/sim/sim_platform.h"
#include "vumo_pixel_buffer.h"
#include "vumo_screencapture.h"

using vumo::capture::Monitor;
using vumo::capture::Platform;
using vumo::capture::Rect;
using vumo::capture::sim::SimPlatform;
using vumo::capture::sim::SimWindow;

namespace {

// Reads the input front to back; past its end every read gives zeros.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool done() const { return offset_ >= size_; }
  uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
  // Mostly values near the edges that matter, sometimes anything.
  int32_t number() {
    static const int32_t kInteresting[] = {0,    1,    -1,   4,    5,       60,      61,     100,    200,
                                           599,  600,  800,  1079, 1080,    1120,    1121,   1919,   1920,
                                           1921, 4096, -800, 1 << 30, INT32_MAX, INT32_MIN, 3, 2};
    const uint8_t pick = byte();
    if (pick < 200) return kInteresting[pick % (sizeof kInteresting / sizeof kInteresting[0])];
    return static_cast<int32_t>(u32());
  }
  // A known display or window id, or anything.
  uint32_t id(const std::vector<uint32_t> &known) {
    const uint8_t pick = byte();
    if (pick < 180 && !known.empty()) return known[pick % known.size()];
    return pick < 220 ? 0 : u32();
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t offset_ = 0;
};

struct World {
  std::shared_ptr<SimPlatform> sim = SimPlatform::create();
  std::vector<uint32_t> ids{1, 2};

  World() {
    sim->addDisplay(Monitor{1, Rect(0, 0, 1920, 1080), true, 1.0});
    sim->addDisplay(Monitor{2, Rect(1920, 0, 1280, 1024), false, 2.0});
    for (int i = 0; i < 3; ++i) addWindow(std::string(i * 150, 'w'));
    Platform::install(sim);
  }
  void addWindow(const std::string &title) {
    SimWindow w;
    w.name = title;
    w.ownerName = "Fuzz";
    w.ownerPid = 700 + static_cast<int32_t>(ids.size());
    w.bounds = Rect(10.0 * ids.size(), 20, 300, 200);
    ids.push_back(sim->addWindow(w));
  }
};

World &world() {
  static World *w = new World;
  return *w;
}

// Host callbacks that read what they are given, so that a bad pointer or length shows.
volatile uint32_t g_sink;

// Pixel-buffer handles as a host has them: buffers it retained in a frame callback, ones it released since
// (dead, and never named again by a new buffer), a pointer that was never a buffer, and null. The foreign
// pointer is a one-byte block, so that any read through it shows.
class Handles {
 public:
  // Whether the host last asked for frames as buffers.
  void setBuffersAsked(bool asked) { buffersAsked_ = asked; }
  // Waits a little for a frame to keep while a capture runs that may deliver buffers.
  void keepNextFrame() {
    const bool coming = buffersAsked_ && vumo_screencapture_is_capturing();
    std::unique_lock<std::mutex> lock(mutex_);
    keepNext_ = true;
    if (coming) offered_.wait_for(lock, std::chrono::milliseconds(200), [this] { return !keepNext_; });
  }
  // In a frame callback with format 100.
  void offer(VumoPixelBuffer *buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!keepNext_ || kept_.size() >= 4) return;
    keepNext_ = false;
    kept_.push_back(vumo_pixel_buffer_retain(buffer));
    offered_.notify_all();
  }
  VumoPixelBuffer *pick(uint8_t choice) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (choice % 4) {
      case 0: return kept_.empty() ? nullptr : kept_[choice / 4 % kept_.size()];
      case 1: return released_.empty() ? nullptr : released_[choice / 4 % released_.size()];
      case 2: return reinterpret_cast<VumoPixelBuffer *>(notABuffer_);
      default: return nullptr;
    }
  }
  // A buffer the host made from a kept one, which it owns like a kept one.
  void keepMade(VumoPixelBuffer *made) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!made) return;
    if (kept_.size() < 8) {
      kept_.push_back(made);
    } else {
      vumo_pixel_buffer_release(made);
    }
  }
  // False when nothing was kept.
  bool releaseOne(uint8_t choice) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.empty()) return false;
    const size_t at = choice % kept_.size();
    vumo_pixel_buffer_release(kept_[at]);
    if (released_.size() < 16) released_.push_back(kept_[at]);
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }
  void releaseAll() {
    while (releaseOne(0)) {
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable offered_;
  std::atomic<bool> buffersAsked_{false};
  bool keepNext_ = false;
  std::vector<VumoPixelBuffer *> kept_;
  std::vector<VumoPixelBuffer *> released_;
  char *const notABuffer_ = new char[1];
};

Handles &handles() {
  static Handles *h = new Handles;
  return *h;
}

// Every call that takes a handle, with any flags; the lock and unlock need not match.
void useHandle(Input &in, VumoPixelBuffer *buffer) {
  switch (in.byte() % 6) {
    case 0:
      g_sink = static_cast<uint32_t>(vumo_pixel_buffer_get_width(buffer) + vumo_pixel_buffer_get_height(buffer) +
                                     vumo_pixel_buffer_get_bytes_per_row(buffer) +
                                     vumo_pixel_buffer_get_pixel_format(buffer));
      break;
    case 1: {
      const uint64_t flags = in.byte() % 3;
      if (vumo_pixel_buffer_lock(buffer, flags) != VUMO_PIXEL_BUFFER_SUCCESS) break;
      const auto *bytes = static_cast<const uint8_t *>(vumo_pixel_buffer_get_base_address(buffer));
      const size_t size = vumo_pixel_buffer_get_data_size(buffer);
      if (bytes && size) g_sink = bytes[0] + bytes[size - 1];
      if (in.byte() & 1) vumo_pixel_buffer_unlock(buffer, flags);
      break;
    }
    case 2: vumo_pixel_buffer_unlock(buffer, in.byte() % 3); break;
    case 3: vumo_pixel_buffer_release(vumo_pixel_buffer_retain(buffer)); break;
    case 4: {
      const VumoScreenCaptureSize size{static_cast<double>(in.byte() % 64), static_cast<double>(in.byte() % 64)};
      handles().keepMade(VumoCaptureSession::cropAndResize(buffer, size));
      g_sink = static_cast<uint32_t>(VumoCaptureSession::getCropRect(buffer).width);
      break;
    }
    default:
      if (const auto image = VumoCaptureSession::ImageFromPixelBuffer(buffer)) g_sink = image->pixel(0, 0);
      break;
  }
}

void onFrame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format, uint64_t, uint32_t,
             void *) {
  if (format->video_pixel_format == VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER) {
    auto *buffer = static_cast<VumoPixelBuffer *>(const_cast<void *>(data));
    handles().offer(buffer);
    vumo_pixel_buffer_lock(buffer, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY);
    const auto *bytes = static_cast<const uint8_t *>(vumo_pixel_buffer_get_base_address(buffer));
    const size_t size = vumo_pixel_buffer_get_data_size(buffer);
    if (bytes && size) g_sink = bytes[0] + bytes[size - 1];
    vumo_pixel_buffer_unlock(buffer, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY);
    return;
  }
  const auto *bytes = static_cast<const uint8_t *>(data);
  if (length) g_sink = bytes[0] + bytes[length - 1];
}

void onWindowFrame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
                   uint64_t time, uint32_t scale, uint32_t, void *user) {
  onFrame(data, length, format, time, scale, user);
}

void onError(int code, void *) { g_sink = static_cast<uint32_t>(code); }

// Reads every byte a bitmap claims, so that a wrong length shows.
void readBitmap(const vumo_windowthumbnail_bitmap *bitmap) {
  if (!bitmap || !bitmap->length) return;
  g_sink = bitmap->data[0] + bitmap->data[bitmap->length - 1] + static_cast<uint32_t>(bitmap->bytes_per_row);
}

void onThumbnail(int, vumo_windowthumbnail_window_item *record, void *) {
  readBitmap(record->icon);
  readBitmap(record->image);
  vumo_windowthumbnail_free_windows(record, 1);
}

std::vector<uint32_t> idArray(Input &in, const std::vector<uint32_t> &known) {
  std::vector<uint32_t> ids(in.byte() % 6);
  for (auto &id : ids) id = in.id(known);
  return ids;
}

// A count that never exceeds the array: negative, zero or up to its length.
int countFor(Input &in, const std::vector<uint32_t> &ids) {
  const uint8_t pick = in.byte();
  if (pick < 40) return -static_cast<int>(pick) - 1;
  return ids.empty() ? 0 : pick % (static_cast<int>(ids.size()) + 1);
}

void step(Input &in) {
  World &w = world();
  const std::vector<uint32_t> &known = w.ids;
  switch (in.byte() % 49) {
    case 0: vumo_screencapture_init(); break;
    case 1: vumo_screencapture_uninit(); break;
    case 2: vumo_screencapture_start_capture(); break;
    case 3: vumo_screencapture_stop_capture(); break;
    case 4: vumo_screencapture_is_capturing(); break;
    case 5: vumo_screencapture_set_fps(in.number()); break;
    case 6:
    case 7: {
      const auto ids = idArray(in, known);
      const int count = countFor(in, ids);
      const bool add = in.byte() & 1;
      const uint32_t *array = ids.empty() || (in.byte() & 1) ? nullptr : ids.data();
      if (!array && count > 0) break;  // a host never hands a count without its array
      if (in.byte() & 1) {
        vumo_screencapture_set_excluded_windows(array, count, add);
      } else {
        vumo_screencapture_set_extra_target_windows(array, count, add);
      }
      break;
    }
    case 8: vumo_screencapture_set_timestamp_offset(static_cast<uint64_t>(in.u32()) << 32 | in.u32()); break;
    case 9: vumo_screencapture_set_resolution(in.number(), in.number()); break;
    case 10: vumo_screencapture_set_resolution_mode(in.number()); break;
    case 11:
    case 12: vumo_screencapture_set_target_window(in.id(known)); break;
    case 13: vumo_screencapture_set_target_window_mode(in.number()); break;
    case 14: vumo_screencapture_set_target_window_rect(in.number(), in.number(), in.number(), in.number()); break;
    case 15: vumo_screencapture_activate_window_when_capturing(in.id(known)); break;
    case 16:
      vumo_screencapture_set_target_rect(in.id(known), in.number(), in.number(), in.number(), in.number());
      break;
    case 17:
      vumo_screencapture_set_target_screen_rect(in.id(known), in.number(), in.number(), in.number(), in.number());
      break;
    case 18:
    case 19: vumo_screencapture_set_target_screen(in.id(known)); break;
    case 20: vumo_screencapture_set_cursor_visible(in.byte() & 1); break;
    case 21: vumo_screencapture_enable_click_animation(in.byte() & 1); break;
    case 22: vumo_screencapture_get_virtual_desktop_rect(); break;
    case 23: {
      uint32_t count = 0;
      vumo_screencapture_screen_item *list = vumo_screencapture_enum_screen_list(in.byte() & 1 ? &count : nullptr);
      for (uint32_t i = 0; list && i < count; ++i) g_sink = list[i].screen_id;
      vumo_screencapture_free_screen_list(list);
      break;
    }
    case 24: {
      int count = 0;
      vumo_screencapture_window_item *list =
          vumo_screencapture_enum_window_list(in.number(), in.byte() & 1 ? &count : nullptr);
      for (int i = 0; list && i < count; ++i) g_sink = static_cast<uint32_t>(std::strlen(list[i].title));
      vumo_screencapture_free_window_list(list);
      break;
    }
    case 25: {
      const int format = in.byte() & 1 ? 100 : in.number();
      handles().setBuffersAsked(format == VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER);
      vumo_screencapture_set_capture_video_pixel_format(format);
      break;
    }
    case 26: {
      vumo_screencapture_rect rect{};
      vumo_screencapture_get_window_rect(in.id(known), in.byte() & 1 ? &rect : nullptr);
      break;
    }
    case 27: {
      const bool on = in.byte() & 1;
      vumo_screencapture_reg_capture_error_notify(on ? &onError : nullptr, nullptr);
      vumo_screencapture_reg_captured_frame_available_notify(on ? &onFrame : nullptr, nullptr);
      vumo_screencapture_reg_mutiple_captured_frame_available_notify(on ? &onWindowFrame : nullptr, nullptr);
      break;
    }
    case 28:
      vumo_screencapture_reg_captured_window_moved_notify(nullptr, nullptr);
      vumo_screencapture_reg_captured_window_status_change_notify(nullptr, nullptr);
      vumo_screencapture_reg_capture_process_window_change_notify(nullptr, nullptr);
      vumo_screencapture_reg_captured_rect_change_notify(nullptr, nullptr);
      break;
    case 29: VumoScreenCapture::sharedInstance()->initSDK(); break;
    case 30: {
      // The facade's bridges, as the library would call them.
      void *facade = in.byte() & 1 ? VumoScreenCapture::sharedInstance().get() : nullptr;
      vumo_screencapture_process_window_item item;
      std::memset(&item, static_cast<int>(in.byte()), sizeof item);
      vumo_screencapture_capture_process_window_change_notify(in.number(), facade, item);
      vumo_screencapture_captured_window_status_change_notify(
          in.number(), in.id(known), vumo_screencapture_rect{in.number(), in.number(), in.number(), in.number()},
          facade);
      vumo_screencapture_capture_error_notify(in.number(), facade);
      break;
    }
    case 31: w.sim->setDisplayImageFails(2, in.byte() & 1); break;
    case 32: w.sim->removeDisplay(2); break;
    case 33:
      if (!vumo::capture::findDisplay(w.sim->displays().displays(), 2)) {
        w.sim->addDisplay(Monitor{2, Rect(1920, 0, 1280, 1024), false, 2.0});
      }
      break;
    case 34: w.sim->destroyWindow(in.id(known)); break;
    case 35:
      if (w.ids.size() < 40) w.addWindow(std::string(in.byte(), static_cast<char>('a' + in.byte() % 26)));
      break;
    case 36: w.sim->updateWindow(in.id(known), [&](SimWindow &sw) { sw.alpha = (in.byte() % 3) / 2.0; }); break;
    case 37: VumoScreenCapture::sharedInstance()->setExcludedWindows(idArray(in, known)); break;
    case 38: VumoScreenCapture::sharedInstance()->getWindowRect(in.id(known)); break;
    case 39: vumo_windowthumbnail_find_windows_async(in.byte() & 1); break;
    case 40: {
      int32_t count = 0;
      vumo_windowthumbnail_window_item *list = vumo_windowthumbnail_find_windows(in.byte() & 1 ? &count : nullptr);
      for (int32_t i = 0; list && i < count; ++i) {
        readBitmap(list[i].icon);
        readBitmap(list[i].image);
      }
      vumo_windowthumbnail_free_windows(list, in.byte() & 1 ? count : in.number());
      break;
    }
    case 41: {
      // Bounds near the edges, but no picture so large that a run does nothing else.
      const vumo_windowthumbnail_size image{in.number() % 2000, in.number() % 2000};
      const vumo_windowthumbnail_size icon{in.number(), in.number()};
      vumo_windowthumbnail_set_thumbnailbitmap_size(in.byte() & 1 ? &image : nullptr, in.byte() & 1 ? &icon : nullptr);
      break;
    }
    case 42: vumo_windowthumbnail_register(in.id(known)); break;
    case 43:
      vumo_windowthumbnail_reg_window_status_change_notify(in.byte() & 1 ? &onThumbnail : nullptr, nullptr);
      break;
    case 44:
      vumo_windowthumbnail_window_checkStatus(in.id(known));
      vumo_windowthumbnail_show_source_window(in.id(known), in.number());
      vumo_windowthumbnail_unregister(in.id(known));
      break;
    case 45: handles().keepNextFrame(); break;
    case 46: useHandle(in, handles().pick(in.byte())); break;
    case 47: handles().releaseOne(in.byte()); break;
    default: VumoScreenCapture::sharedInstance()->enumScreenList(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  world();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in(data, size);
  for (int steps = 0; !in.done() && steps < 64; ++steps) step(in);
  vumo_screencapture_uninit();
  handles().releaseAll();
  return 0;
}
