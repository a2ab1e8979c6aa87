#pragma once

#include <pipewire/pipewire.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "capture/geometry.h"
#include "capture/image/bitmap.h"
#include "capture/image/image.h"
#include "capture/wayland/pipewire_connection_wayland.h"

namespace vumo::capture::wayland {

// The pointer as a stream's cursor metadata tells it, in pixels of the stream's picture.
struct StreamCursor {
  Point position;
  Point hotSpot;
  Image::Ptr image;  // the last bitmap the producer sent; nullptr before the first
};

// The part of a stream's picture that shows the source, in its pixels.
struct PixelArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// One portal source as a PipeWire video stream, negotiated to BGRx or BGRA in mappable memory. The
// newest buffer is kept dequeued until a newer one arrives, so a frame is read straight out of the
// producer's memory, once, when the pipeline asks for it. A producer may send a larger picture than its
// source with crop metadata saying where the source is in it (GNOME's window streams: the window in the
// top-left corner of a picture as large as the monitor); frames and size are then the crop's.
class ScreenStream {
 public:
  using EndHandler = std::function<void(const std::string& reason)>;
  // With the connection's loop locked; one that cannot start calls onEnd before it returns.
  ScreenStream(PipeWireConnection& connection, uint32_t nodeId, EndHandler onEnd);
  // With the connection's loop locked.
  ~ScreenStream();
  ScreenStream(const ScreenStream&) = delete;
  ScreenStream& operator=(const ScreenStream&) = delete;

  uint32_t nodeId() const { return nodeId_; }
  // The source's size: the crop of the latest frame where the producer crops, else the picture's size
  // as negotiated, known before the first frame; nullopt before negotiation.
  std::optional<Size> pictureSize() const;
  // Counts arriving frames, so a watcher can tell whether anything new came.
  uint64_t frameSerial() const;
  // The latest frame, opaque, in memory of the caller's own; nullopt before the first frame or while the
  // producer sends buffers shorter than they claim.
  std::optional<Bitmap> copyFrame() const;
  // In pixels of the frames copyFrame gives (of the crop, where the producer crops).
  std::optional<StreamCursor> cursor() const;

 private:
  static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error);
  static void onParamChanged(void* data, uint32_t id, const spa_pod* param);
  static void onRemoveBuffer(void* data, pw_buffer* buffer);
  static void onProcess(void* data);
  void announceBuffers();
  // False for a buffer whose memory does not hold the whole picture.
  bool usable(const spa_buffer& buffer) const;
  void readCursor(spa_buffer& buffer);
  // The buffer's crop within the picture; the whole picture without one, or with one that does not fit.
  PixelArea cropOf(spa_buffer& buffer) const;
  void end(const std::string& reason);

  const uint32_t nodeId_;
  EndHandler onEnd_;
  pw_stream* stream_ = nullptr;
  spa_hook listener_{};
  bool streamed_ = false;
  bool ended_ = false;

  mutable std::mutex mutex_;
  int width_ = 0, height_ = 0;
  pw_buffer* held_ = nullptr;
  std::optional<PixelArea> crop_;  // of the latest frame, when the producer crops
  bool faulted_ = false;
  uint64_t serial_ = 0;
  std::optional<StreamCursor> cursor_;
};

}  // namespace vumo::capture::wayland
