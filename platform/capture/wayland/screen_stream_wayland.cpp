#include "capture/wayland/screen_stream_wayland.h"

#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cstring>

#include "capture/image/buffer_pool.h"
#include "capture/platform_log.h"

namespace vumo::capture::wayland {
namespace {

constexpr const char* kModule = "Wayland";
constexpr int kLargestSide = 16384;
constexpr int kLargestCursor = 256;

constexpr size_t cursorMetaSize(int w, int h) {
  return sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + static_cast<size_t>(w) * h * 4;
}

// Copies rows and makes every pixel opaque: screens have no transparency, and BGRx leaves the byte open.
void copyOpaque(const uint8_t* source, int sourceStride, Bitmap& target) {
  const int width = target.width();
  for (int y = 0; y < target.height(); ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(source + static_cast<size_t>(y) * sourceStride);
    auto* out = reinterpret_cast<uint32_t*>(target.data() + static_cast<size_t>(y) * target.bytesPerRow());
    for (int x = 0; x < width; ++x) out[x] = in[x] | 0xff000000u;
  }
}

}  // namespace

ScreenStream::ScreenStream(PipeWireConnection& connection, uint32_t nodeId, EndHandler onEnd)
    : nodeId_(nodeId), onEnd_(std::move(onEnd)) {
  stream_ = pw_stream_new(connection.core(), "vumo-screen",
                          pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                            PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  // A stream that cannot start ends at once, so that it is never listed as a display that stays dark.
  if (!stream_) {
    end("PipeWire made no stream for it");
    return;
  }
  static const pw_stream_events events = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = &ScreenStream::onStateChanged;
    e.param_changed = &ScreenStream::onParamChanged;
    e.remove_buffer = &ScreenStream::onRemoveBuffer;
    e.process = &ScreenStream::onProcess;
    return e;
  }();
  pw_stream_add_listener(stream_, &listener_, &events, this);
  uint8_t storage[1024];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
  spa_rectangle defaultSize{1920, 1080}, smallest{1, 1}, largest{kLargestSide, kLargestSide};
  spa_fraction defaultRate{30, 1}, slowest{0, 1}, fastest{1000, 1};
  const spa_pod* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &smallest, &largest),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &slowest, &fastest)));
  const int connected = pw_stream_connect(
      stream_, PW_DIRECTION_INPUT, nodeId,
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), &format, 1);
  if (connected < 0) end(std::string("cannot connect to it: ") + strerror(-connected));
}

ScreenStream::~ScreenStream() {
  if (!stream_) return;
  spa_hook_remove(&listener_);
  pw_stream_destroy(stream_);
}

std::optional<Size> ScreenStream::pictureSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (crop_) return Size{double(crop_->width), double(crop_->height)};
  if (width_ <= 0 || height_ <= 0) return std::nullopt;
  return Size{double(width_), double(height_)};
}

uint64_t ScreenStream::frameSerial() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serial_;
}

std::optional<StreamCursor> ScreenStream::cursor() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!cursor_ || !crop_) return cursor_;
  // Told in the picture's pixels; the frames are the crop's.
  StreamCursor inCrop = *cursor_;
  inCrop.position.x -= crop_->x;
  inCrop.position.y -= crop_->y;
  return inCrop;
}

std::optional<Bitmap> ScreenStream::copyFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!held_) return std::nullopt;
  // The producer does not touch a buffer we hold: read it in place, the one copy there is.
  const spa_data& d = held_->buffer->datas[0];
  const size_t stride = d.chunk->stride > 0 ? static_cast<size_t>(d.chunk->stride) : static_cast<size_t>(width_) * 4;
  const PixelArea area = crop_.value_or(PixelArea{0, 0, width_, height_});
  // Pooled and not cleared: every byte is written, and the pages of the last frame's block are warm.
  const int rowBytes = area.width * 4;
  auto bitmap = Bitmap::over(area.width, area.height, rowBytes,
                             BufferPool::shared().take(static_cast<size_t>(rowBytes) * area.height));
  if (!bitmap) return std::nullopt;
  const size_t start = d.chunk->offset + static_cast<size_t>(area.y) * stride + static_cast<size_t>(area.x) * 4;
  copyOpaque(static_cast<const uint8_t*>(d.data) + start, static_cast<int>(stride), *bitmap);
  return bitmap;
}

void ScreenStream::onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  auto* self = static_cast<ScreenStream*>(data);
  if (state == PW_STREAM_STATE_STREAMING) self->streamed_ = true;
  if (state == PW_STREAM_STATE_ERROR) self->end(std::string("the stream failed: ") + (error ? error : "no reason"));
  if (state == PW_STREAM_STATE_UNCONNECTED && self->streamed_) self->end("the stream ended");
}

void ScreenStream::onParamChanged(void* data, uint32_t id, const spa_pod* param) {
  auto* self = static_cast<ScreenStream*>(data);
  if (id != SPA_PARAM_Format || !param) return;
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0 ||
      (info.format != SPA_VIDEO_FORMAT_BGRx && info.format != SPA_VIDEO_FORMAT_BGRA) || info.size.width == 0 ||
      info.size.height == 0 || info.size.width > kLargestSide || info.size.height > kLargestSide) {
    self->end("the stream offers no usable format");
    return;
  }
  pw_buffer* older = nullptr;
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    // A buffer of the old size is no frame of the new one: read with the new size, it would overrun.
    older = self->held_;
    self->held_ = nullptr;
    self->width_ = static_cast<int>(info.size.width);
    self->height_ = static_cast<int>(info.size.height);
    self->crop_.reset();
  }
  if (older) pw_stream_queue_buffer(self->stream_, older);
  self->announceBuffers();
}

void ScreenStream::announceBuffers() {
  uint8_t storage[1024];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
  // Memory we can read in place: shared memory, or DMA-BUF that PipeWire can map for us.
  const int dataTypes = (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_DmaBuf);
  const spa_pod* params[4];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(8, 2, 16), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int(dataTypes)));
  params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
  params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
      SPA_PARAM_META_size,
      SPA_POD_CHOICE_RANGE_Int(cursorMetaSize(64, 64), cursorMetaSize(1, 1),
                               cursorMetaSize(kLargestCursor, kLargestCursor))));
  params[3] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
  pw_stream_update_params(stream_, params, 4);
}

bool ScreenStream::usable(const spa_buffer& buffer) const {
  if (buffer.n_datas < 1 || !buffer.datas[0].data || !buffer.datas[0].chunk) return false;
  const spa_data& d = buffer.datas[0];
  const size_t rowBytes = static_cast<size_t>(width_) * 4;
  const size_t stride = d.chunk->stride > 0 ? static_cast<size_t>(d.chunk->stride) : rowBytes;
  if (stride < rowBytes || height_ <= 0) return false;
  const size_t needed = stride * static_cast<size_t>(height_ - 1) + rowBytes;
  return d.chunk->size >= needed && static_cast<size_t>(d.chunk->offset) + needed <= d.maxsize;
}

void ScreenStream::readCursor(spa_buffer& buffer) {
  auto* meta = static_cast<spa_meta_cursor*>(spa_buffer_find_meta_data(&buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
  if (!meta || !spa_meta_cursor_is_valid(meta)) return;
  StreamCursor cursor = cursor_.value_or(StreamCursor{});
  cursor.position = Point{double(meta->position.x), double(meta->position.y)};
  cursor.hotSpot = Point{double(meta->hotspot.x), double(meta->hotspot.y)};
  const spa_meta* whole = spa_buffer_find_meta(&buffer, SPA_META_Cursor);
  if (meta->bitmap_offset >= sizeof(spa_meta_cursor) &&
      meta->bitmap_offset + sizeof(spa_meta_bitmap) <= whole->size) {
    const auto* bitmap = SPA_PTROFF(meta, meta->bitmap_offset, const spa_meta_bitmap);
    const uint32_t w = bitmap->size.width, h = bitmap->size.height;
    const size_t stride = bitmap->stride > 0 ? static_cast<size_t>(bitmap->stride) : size_t{w} * 4;
    const bool fits = w > 0 && h > 0 && w <= kLargestCursor && h <= kLargestCursor && stride >= size_t{w} * 4 &&
                      meta->bitmap_offset + bitmap->offset + stride * h <= whole->size;
    if (fits && (bitmap->format == SPA_VIDEO_FORMAT_BGRA || bitmap->format == SPA_VIDEO_FORMAT_BGRx)) {
      cursor.image = Image::copyOf(static_cast<int>(w), static_cast<int>(h),
                                   SPA_PTROFF(bitmap, bitmap->offset, const uint8_t), static_cast<int>(stride));
    }
  }
  cursor_ = cursor;
}

PixelArea ScreenStream::cropOf(spa_buffer& buffer) const {
  const PixelArea whole{0, 0, width_, height_};
  const auto* meta = static_cast<const spa_meta_region*>(
      spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
  if (!meta || !spa_meta_region_is_valid(meta)) return whole;
  const spa_region& r = meta->region;
  // Compared in 64 bits: the producer's numbers may be anything.
  const bool fits = r.position.x >= 0 && r.position.y >= 0 && int64_t{r.position.x} + r.size.width <= width_ &&
                    int64_t{r.position.y} + r.size.height <= height_;
  if (!fits) return whole;
  return PixelArea{r.position.x, r.position.y, static_cast<int>(r.size.width), static_cast<int>(r.size.height)};
}

void ScreenStream::onRemoveBuffer(void* data, pw_buffer* buffer) {
  auto* self = static_cast<ScreenStream*>(data);
  std::lock_guard<std::mutex> lock(self->mutex_);
  if (self->held_ == buffer) self->held_ = nullptr;
}

void ScreenStream::onProcess(void* data) {
  auto* self = static_cast<ScreenStream*>(data);
  pw_buffer* newest = nullptr;
  while (pw_buffer* b = pw_stream_dequeue_buffer(self->stream_)) {
    if (newest) pw_stream_queue_buffer(self->stream_, newest);
    newest = b;
  }
  if (!newest) return;
  spa_buffer* buffer = newest->buffer;
  std::unique_lock<std::mutex> lock(self->mutex_);
  self->readCursor(*buffer);
  const auto* header = static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
  const bool corrupted = header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED);
  // A buffer with no picture carries only a cursor update.
  const bool pictureless = buffer->n_datas < 1 || !buffer->datas[0].chunk || buffer->datas[0].chunk->size == 0;
  if (corrupted || pictureless) {
    lock.unlock();
    pw_stream_queue_buffer(self->stream_, newest);
    return;
  }
  const bool usable = self->usable(*buffer);
  if (!usable && !self->faulted_) {
    platformLog(kPlatformLogError, kModule, __LINE__, "node %u sent a buffer smaller than its %dx%d picture",
                self->nodeId_, self->width_, self->height_);
  }
  // A short buffer is a new frame that cannot be read: the watcher reads again, fails and says so, rather
  // than showing the last good picture as if nothing came.
  pw_buffer* previous = self->held_;
  self->held_ = usable ? newest : nullptr;
  if (usable) {
    const PixelArea crop = self->cropOf(*buffer);
    const bool whole = crop.width == self->width_ && crop.height == self->height_;
    self->crop_ = whole ? std::nullopt : std::optional<PixelArea>(crop);
  }
  self->faulted_ = !usable;
  ++self->serial_;
  lock.unlock();
  if (previous) pw_stream_queue_buffer(self->stream_, previous);
  if (!usable) pw_stream_queue_buffer(self->stream_, newest);
}

void ScreenStream::end(const std::string& reason) {
  if (ended_) return;
  ended_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Its buffers go with the stream: nothing may read them any more.
    held_ = nullptr;
  }
  platformLog(kPlatformLogWarning, kModule, __LINE__, "node %u: %s", nodeId_, reason.c_str());
  onEnd_(reason);
}

}  // namespace vumo::capture::wayland
