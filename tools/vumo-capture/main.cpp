// vumo-capture: lists screens and windows and captures frames through the VumoScreenCapture C interface.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "frame_recorder.h"
#include "listing.h"
#include "options.h"
#include "thumbnail_sheet.h"
#include "vumo_screencapture.h"

using namespace vumo_capture;

namespace {

uint32_t mainScreen() {
  uint32_t count = 0;
  vumo_screencapture_screen_item *screens = vumo_screencapture_enum_screen_list(&count);
  uint32_t id = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (screens[i].is_primary) id = screens[i].screen_id;
  }
  vumo_screencapture_free_screen_list(screens);
  return id;
}

bool isScreen(uint32_t id) {
  uint32_t count = 0;
  vumo_screencapture_screen_item *screens = vumo_screencapture_enum_screen_list(&count);
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) found = found || screens[i].screen_id == id;
  vumo_screencapture_free_screen_list(screens);
  return found;
}

// Sets the target, or says why nothing could be captured from it.
bool chooseTarget(const Options &options, std::string *reason) {
  if (!options.exclude.empty()) {
    vumo_screencapture_set_excluded_windows(options.exclude.data(), static_cast<int>(options.exclude.size()), true);
  }
  if (options.outputWidth > 0) {
    vumo_screencapture_set_resolution(options.outputWidth, options.outputHeight);
    vumo_screencapture_set_resolution_mode(options.resolutionMode);
  }
  if (options.window) {
    vumo_screencapture_rect rect{};
    if (!vumo_screencapture_get_window_rect(*options.window, &rect) || rect.right <= rect.left) {
      *reason = "no window has id " + std::to_string(*options.window);
      return false;
    }
    vumo_screencapture_set_target_window(*options.window);
    if (options.windowMode) vumo_screencapture_set_target_window_mode(*options.windowMode);
    if (options.crop) {
      const TargetRect &c = *options.crop;
      vumo_screencapture_set_target_window_rect(c.left, c.top, c.width, c.height);
    }
    return true;
  }
  const uint32_t screen = options.screen ? *options.screen : mainScreen();
  if (!isScreen(screen)) {
    *reason = "no screen has id " + std::to_string(screen);
    return false;
  }
  if (options.rect) {
    const TargetRect &r = *options.rect;
    if (r.width <= 0 || r.height <= 0) {
      *reason = "the rectangle has no area";
      return false;
    }
    return vumo_screencapture_set_target_rect(screen, r.left, r.top, r.width, r.height);
  }
  return vumo_screencapture_set_target_screen(screen);
}

double measuredRate(const CaptureSummary &s) {
  return s.frames > 1 && s.arrivalSeconds > 0 ? (s.frames - 1) / s.arrivalSeconds : 0;
}

void printSummary(const CaptureSummary &s, const Options &options, const PngWriter *writer) {
  const double rate = measuredRate(s);
  const double stampSpan = s.frames > 1 ? static_cast<double>(s.lastReferenceTime - s.firstReferenceTime) : 0;
  const double stampRate = stampSpan > 0 ? (s.frames - 1) * 1000.0 / stampSpan : 0;
  if (options.json) {
    std::printf("{\"frames\": %d, \"width\": %d, \"height\": %d, \"stride\": %d, \"pixel_format\": %d, "
                "\"requested_fps\": %d, \"measured_fps\": %.3f, \"timestamp_fps\": %.3f, "
                "\"seconds\": %.3f, \"time_scale\": %u, \"error\": %d, \"png_written\": %d, "
                "\"png_dropped\": %d}\n",
                s.frames, s.width, s.height, s.stride, s.pixelFormat, options.fps, rate, stampRate,
                s.arrivalSeconds, s.timeScale, s.errorCode, writer ? writer->written() : 0,
                writer ? writer->dropped() : 0);
    return;
  }
  std::printf("frames:        %d\n", s.frames);
  std::printf("size:          %d x %d, stride %d, pixel format %d\n", s.width, s.height, s.stride, s.pixelFormat);
  std::printf("rate:          %.2f fps measured (%.2f by time stamps), %d requested\n", rate, stampRate,
              options.fps);
  std::printf("time:          %.3f s from the first frame to the last\n", s.arrivalSeconds);
  if (writer) std::printf("png:           %d written, %d dropped\n", writer->written(), writer->dropped());
  if (s.errorCode) std::printf("capture error: %d\n", s.errorCode);
}

int capture(const Options &options) {
  std::unique_ptr<PngWriter> writer;
  if (!options.pngFolder.empty()) {
    if (mkdir(options.pngFolder.c_str(), 0755) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "vumo-capture: cannot create %s: %s\n", options.pngFolder.c_str(), std::strerror(errno));
      return 2;
    }
    writer = std::make_unique<PngWriter>(options.pngFolder);
  }
  FrameRecorder recorder(writer.get(), options.pngEvery, options.frames);

  vumo_screencapture_init();
  vumo_screencapture_reg_captured_frame_available_notify(&FrameRecorder::onFrame, &recorder);
  vumo_screencapture_reg_capture_error_notify(&FrameRecorder::onError, &recorder);
  vumo_screencapture_set_capture_video_pixel_format(options.pixelBuffer ? VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER
                                                                        : VUMO_SCREENCAPTURE_PIXEL_FORMAT_BGRA);
  vumo_screencapture_set_fps(options.fps);
  vumo_screencapture_set_cursor_visible(options.cursor);
  std::string reason;
  if (!chooseTarget(options, &reason)) {
    vumo_screencapture_uninit();
    std::fprintf(stderr, "vumo-capture: nothing to capture: %s\n", reason.c_str());
    return 1;
  }
  vumo_screencapture_start_capture();

  // With a frame goal, allow three times the nominal time plus start-up before giving up.
  const double timeout = options.frames > 0 ? options.frames * 3.0 / options.fps + 10 : options.seconds;
  recorder.waitUntilDone(std::chrono::duration<double>(timeout));

  vumo_screencapture_stop_capture();
  vumo_screencapture_uninit();
  // No callback comes any more: the summary is final, the pictures once the backlog is written.
  if (writer) writer->finish();
  const CaptureSummary summary = recorder.summary();
  printSummary(summary, options, writer.get());
  if (summary.frames == 0) std::fprintf(stderr, "vumo-capture: no frame arrived\n");
  return summary.frames > 0 && summary.errorCode == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "vumo-capture: %s\n\n%s", error.c_str(), usage());
    return 2;
  }
  if (!options.logFolder.empty()) vumo_screencapture_set_log_level(options.logLevel, options.logFolder.c_str());
  switch (options.command) {
    case Command::kHelp:
      std::fputs(usage(), stdout);
      return 0;
    case Command::kList:
      vumo_screencapture_init();
      printListing(stdout, options.json);
      vumo_screencapture_uninit();
      return 0;
    case Command::kCapture:
      return capture(options);
    case Command::kThumbnails: {
      if (mkdir(options.pngFolder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "vumo-capture: cannot create %s: %s\n", options.pngFolder.c_str(), std::strerror(errno));
        return 2;
      }
      vumo_screencapture_init();
      const int status = writeThumbnails(options, stdout);
      vumo_screencapture_uninit();
      return status;
    }
  }
  return 2;
}
