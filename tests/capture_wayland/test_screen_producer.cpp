// A PipeWire video source for the Wayland tests that can misbehave on purpose: one colour in BGRx, and
// on command (stdin, a line each) buffers shorter than the picture, cursor metadata with a bitmap, or no
// buffers at all.
//   short on|off      chunks claim half the picture from the next buffer on
//   pause on|off      no buffers are sent, as from a screen that stays still
//   cursor X Y        cursor metadata at X,Y (hot spot 0,0) from the next buffer on
//   colour 0xAARRGGBB the picture's colour from the next buffer on
//   crop X Y W H      crop metadata from the next buffer on, the picture black outside it, as a window
//                     stream sends it (W or H 0: no crop)
// Usage: test_screen_producer WIDTH HEIGHT RATE COLOUR NODE_NAME
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr int kCursorSide = 16;
constexpr uint32_t kCursorColour = 0xffff0000;  // opaque red, BGRA in memory
constexpr size_t kCursorMetaSize =
    sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + size_t{kCursorSide} * kCursorSide * 4;

struct Producer {
  pw_thread_loop* loop = nullptr;
  pw_stream* stream = nullptr;
  spa_hook listener{};
  spa_source* timer = nullptr;
  int width = 0, height = 0, rate = 30;
  int stride = 0;
  uint64_t sequence = 0;
  // Changed on the main thread with the loop locked.
  uint32_t colour = 0;
  bool shortChunks = false;
  bool paused = false;
  bool cursor = false;
  int cursorX = 0, cursorY = 0;
  spa_region crop{};
};

bool cropped(const Producer& p, int x, int y) {
  const spa_region& c = p.crop;
  if (c.size.width == 0 || c.size.height == 0) return false;
  return x < c.position.x || y < c.position.y || x >= c.position.x + int(c.size.width) ||
         y >= c.position.y + int(c.size.height);
}

void fillCursor(Producer& p, spa_buffer& buffer) {
  auto* meta = static_cast<spa_meta_cursor*>(spa_buffer_find_meta_data(&buffer, SPA_META_Cursor, kCursorMetaSize));
  if (!meta) return;
  if (!p.cursor) {
    meta->id = 0;  // no cursor told in this buffer
    return;
  }
  meta->id = 1;
  meta->position.x = p.cursorX;
  meta->position.y = p.cursorY;
  meta->hotspot.x = meta->hotspot.y = 0;
  meta->bitmap_offset = sizeof(spa_meta_cursor);
  auto* bitmap = SPA_PTROFF(meta, meta->bitmap_offset, spa_meta_bitmap);
  bitmap->format = SPA_VIDEO_FORMAT_BGRA;
  bitmap->size.width = bitmap->size.height = kCursorSide;
  bitmap->stride = kCursorSide * 4;
  bitmap->offset = sizeof(spa_meta_bitmap);
  auto* pixels = SPA_PTROFF(bitmap, bitmap->offset, uint32_t);
  for (int i = 0; i < kCursorSide * kCursorSide; ++i) pixels[i] = kCursorColour;
}

void onProcess(void* data) {
  auto& p = *static_cast<Producer*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(p.stream);
  if (!b) return;
  spa_buffer& buffer = *b->buffer;
  spa_data& d = buffer.datas[0];
  if (!d.data || p.stride == 0) {
    pw_stream_queue_buffer(p.stream, b);
    return;
  }
  if (auto* header = static_cast<spa_meta_header*>(spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
    header->flags = 0;
    header->seq = p.sequence++;
    header->pts = -1;
  }
  fillCursor(p, buffer);
  if (auto* crop = static_cast<spa_meta_region*>(spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)))) {
    crop->region = p.crop;
  }
  for (int y = 0; y < p.height; ++y) {
    auto* row = SPA_PTROFF(d.data, static_cast<size_t>(y) * p.stride, uint32_t);
    for (int x = 0; x < p.width; ++x) row[x] = cropped(p, x, y) ? 0xff000000u : p.colour;
  }
  const uint32_t whole = static_cast<uint32_t>(p.stride) * p.height;
  d.chunk->offset = 0;
  d.chunk->stride = p.stride;
  d.chunk->size = p.shortChunks ? whole / 2 : whole;
  pw_stream_queue_buffer(p.stream, b);
}

void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
  auto& p = *static_cast<Producer*>(data);
  if (id != SPA_PARAM_Format || !param) return;
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  p.width = static_cast<int>(info.size.width);
  p.height = static_cast<int>(info.size.height);
  p.stride = p.width * 4;
  uint8_t storage[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
  const spa_pod* params[4];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
      SPA_POD_Int(p.stride * p.height), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(p.stride),
      SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd)));
  params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
  params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
      SPA_PARAM_META_size, SPA_POD_Int(kCursorMetaSize)));
  params[3] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
  pw_stream_update_params(p.stream, params, 4);
}

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
  auto& p = *static_cast<Producer*>(data);
  pw_loop* loop = pw_thread_loop_get_loop(p.loop);
  if (state == PW_STREAM_STATE_STREAMING) {
    timespec first{0, 1}, every{0, static_cast<long>(1000000000L / p.rate)};
    pw_loop_update_timer(loop, p.timer, &first, &every, false);
  } else {
    pw_loop_update_timer(loop, p.timer, nullptr, nullptr, false);
  }
}

void onTimer(void* data, uint64_t) {
  auto& p = *static_cast<Producer*>(data);
  if (!p.paused) pw_stream_trigger_process(p.stream);
}

// One command line; false for one it does not know.
bool apply(Producer& p, const std::string& line) {
  std::istringstream words(line);
  std::string verb, value;
  words >> verb;
  if (verb == "short" && words >> value) {
    p.shortChunks = value == "on";
  } else if (verb == "pause" && words >> value) {
    p.paused = value == "on";
  } else if (verb == "cursor" && words >> p.cursorX >> p.cursorY) {
    p.cursor = true;
  } else if (verb == "crop") {
    spa_region crop{};
    if (!(words >> crop.position.x >> crop.position.y >> crop.size.width >> crop.size.height)) return false;
    p.crop = crop;
  } else if (verb == "colour" && words >> value) {
    p.colour = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT RATE COLOUR NODE_NAME\n", argv[0]);
    return 2;
  }
  pw_init(&argc, &argv);
  Producer p;
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  p.rate = std::max(1, std::atoi(argv[3]));
  p.colour = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0));
  p.loop = pw_thread_loop_new("producer", nullptr);
  p.stream = pw_stream_new_simple(
      pw_thread_loop_get_loop(p.loop), argv[5],
      pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_NODE_NAME, argv[5], PW_KEY_MEDIA_TYPE, "Video",
                        nullptr),
      [] {
        static pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.process = &onProcess;
        events.param_changed = &onParamChanged;
        events.state_changed = &onStateChanged;
        return &events;
      }(),
      &p);
  p.timer = pw_loop_add_timer(pw_thread_loop_get_loop(p.loop), &onTimer, &p);
  uint8_t storage[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
  spa_rectangle size{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  spa_fraction rate{static_cast<uint32_t>(p.rate), 1};
  const spa_pod* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
      SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
  if (pw_stream_connect(p.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                        static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), &format,
                        1) < 0 ||
      pw_thread_loop_start(p.loop) < 0) {
    std::fprintf(stderr, "cannot start the stream\n");
    return 1;
  }
  // Until stdin closes: the fixture's way of stopping us.
  for (std::string line; std::getline(std::cin, line);) {
    pw_thread_loop_lock(p.loop);
    const bool known = apply(p, line);
    pw_thread_loop_unlock(p.loop);
    std::printf("%s\n", known ? "OK" : "ERROR unknown command");
    std::fflush(stdout);
  }
  pw_thread_loop_stop(p.loop);
  pw_stream_destroy(p.stream);
  pw_thread_loop_destroy(p.loop);
  pw_deinit();
  return 0;
}
