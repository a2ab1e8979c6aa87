#include "capture_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "frame_outputs.h"
#include "frame_recorder.h"
#include "signal_stop.h"
#include "vumo_screencapture.h"

namespace vumo_capture {
namespace {

// Frames waiting for a slow PNG encoder, and for a slow reader of the raw stream: a raw frame of a
// large screen is tens of megabytes.
constexpr size_t kPngBacklog = 120;
constexpr size_t kRawBacklog = 8;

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

// A window with a place, or one the library lists without a place (a wlroots toplevel).
bool isWindow(uint32_t id) {
  vumo_screencapture_rect rect{};
  if (vumo_screencapture_get_window_rect(id, &rect) && rect.right > rect.left) return true;
  int count = 0;
  vumo_screencapture_window_item *windows = vumo_screencapture_enum_window_list(0, &count);
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || windows[i].handle == id;
  vumo_screencapture_free_window_list(windows);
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
    if (!isWindow(*options.window)) {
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

void printSummary(FILE *out, const CaptureSummary &s, const Options &options, const FrameWriter *png) {
  const double rate = measuredRate(s);
  const double stampSpan = s.frames > 1 ? static_cast<double>(s.lastReferenceTime - s.firstReferenceTime) : 0;
  const double stampRate = stampSpan > 0 ? (s.frames - 1) * 1000.0 / stampSpan : 0;
  if (options.json) {
    std::fprintf(out, "{\"frames\": %d, \"width\": %d, \"height\": %d, \"stride\": %d, \"pixel_format\": %d, "
                 "\"requested_fps\": %d, \"measured_fps\": %.3f, \"timestamp_fps\": %.3f, "
                 "\"seconds\": %.3f, \"time_scale\": %u, \"error\": %d, \"png_written\": %d, "
                 "\"png_dropped\": %d}\n",
                 s.frames, s.width, s.height, s.stride, s.pixelFormat, options.fps, rate, stampRate,
                 s.arrivalSeconds, s.timeScale, s.errorCode, png ? png->written() : 0, png ? png->dropped() : 0);
    return;
  }
  std::fprintf(out, "frames:        %d\n", s.frames);
  std::fprintf(out, "size:          %d x %d, stride %d, pixel format %d\n", s.width, s.height, s.stride,
               s.pixelFormat);
  std::fprintf(out, "rate:          %.2f fps measured (%.2f by time stamps), %d requested\n", rate, stampRate,
               options.fps);
  std::fprintf(out, "time:          %.3f s from the first frame to the last\n", s.arrivalSeconds);
  if (png) std::fprintf(out, "png:           %d written, %d dropped\n", png->written(), png->dropped());
  if (s.errorCode) std::fprintf(out, "capture error: %d\n", s.errorCode);
}

}  // namespace

bool outputFolder(const std::string &folder) {
  struct stat info;
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "vumo-capture: cannot create %s: %s\n", folder.c_str(), std::strerror(errno));
    return false;
  }
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "vumo-capture: cannot write into %s: %s\n", folder.c_str(), std::strerror(ENOTDIR));
    return false;
  }
  return true;
}

namespace {

struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};

// The line a terminal shows while frames come: carriage return, no newline.
void showProgress(const CaptureSummary &s) {
  std::fprintf(stderr, "\r%d frames, %.1f fps, %.1f s   ", s.frames, measuredRate(s), s.arrivalSeconds);
  std::fflush(stderr);
}

// Says what a writer could not do; true when it wrote everything it was given.
bool reportWriter(const FrameWriter &writer) {
  if (writer.failed() == 0) return true;
  std::fprintf(stderr, "vumo-capture: %s (%d frame%s not written)\n", writer.firstFailure().c_str(), writer.failed(),
               writer.failed() == 1 ? "" : "s");
  return false;
}

struct Run {
  CaptureSummary summary;
  int signal = 0;
};

// Captures into the writers until the goal, the time, a writer's failure or a signal; the library
// starts and ends here.
bool captureInto(const Options &options, const std::vector<FrameSink> &sinks, int frameGoal, bool progress,
                 const SignalStop &signals, Run *run) {
  if (!startLibrary()) return false;
  FrameRecorder recorder(sinks, frameGoal);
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
    return false;
  }
  vumo_screencapture_start_capture();

  // With a frame goal, allow three times the nominal time plus start-up before giving up.
  const double timeout = frameGoal > 0 ? frameGoal * 3.0 / options.fps + 10 : options.seconds;
  recorder.waitUntilDone(std::chrono::duration<double>(timeout), [&] {
    if (progress) showProgress(recorder.summary());
    for (const FrameSink &sink : sinks) {
      if (sink.writer->failed() > 0) return false;
    }
    return signals.received() == 0;
  });

  vumo_screencapture_stop_capture();
  vumo_screencapture_uninit();
  // No callback comes any more: the summary is final, the files once the backlogs are written.
  for (const FrameSink &sink : sinks) sink.writer->finish();
  run->summary = recorder.summary();
  run->signal = signals.received();
  if (progress) {
    showProgress(run->summary);
    std::fputs("\n", stderr);
  }
  return true;
}

}  // namespace

bool startLibrary() {
  vumo_screencapture_init();
  uint32_t count = 0;
  vumo_screencapture_free_screen_list(vumo_screencapture_enum_screen_list(&count));
  const char *backend = std::getenv("VUMO_CAPTURE_BACKEND");
  const char *wayland = std::getenv("WAYLAND_DISPLAY");
  // On Wayland no screen means the user refused to share one; the target's check says so.
  const bool maybeWayland = (wayland && *wayland) || (backend && std::strcmp(backend, "wayland") == 0);
  if (count > 0 || maybeWayland) return true;
  vumo_screencapture_uninit();
  const char *display = std::getenv("DISPLAY");
  if (display && *display) {
    std::fprintf(stderr, "vumo-capture: cannot open display %s\n", display);
  } else {
    std::fprintf(stderr, "vumo-capture: cannot open display (DISPLAY is not set)\n");
  }
  return false;
}

int runCapture(const Options &options) {
  // Before the writers start their threads.
  SignalStop signals;
  std::unique_ptr<FrameWriter> png, raw;
  std::unique_ptr<FILE, FileCloser> rawFile;
  std::vector<FrameSink> sinks;
  if (!options.pngFolder.empty()) {
    if (!outputFolder(options.pngFolder)) return 1;
    png = std::make_unique<FrameWriter>(pngFolderOutput(options.pngFolder), kPngBacklog);
    sinks.push_back({png.get(), options.pngEvery});
  }
  const bool rawToStdout = options.rawPath == "-";
  if (!options.rawPath.empty()) {
    FILE *stream = stdout;
    if (!rawToStdout) {
      rawFile.reset(std::fopen(options.rawPath.c_str(), "wb"));
      if (!rawFile) {
        std::fprintf(stderr, "vumo-capture: cannot create %s: %s\n", options.rawPath.c_str(), std::strerror(errno));
        return 1;
      }
      stream = rawFile.get();
    }
    raw = std::make_unique<FrameWriter>(rawOutput(stream, rawToStdout ? "standard output" : options.rawPath),
                                        kRawBacklog);
    sinks.push_back({raw.get(), 1});
  }
  // Standard output may carry the frames; the summary then goes beside the messages.
  FILE *report = rawToStdout ? stderr : stdout;
  const bool progress = isatty(STDERR_FILENO) && !options.json;

  Run run;
  if (!captureInto(options, sinks, options.frames, progress, signals, &run)) return 1;
  printSummary(report, run.summary, options, png.get());
  if (raw && raw->written() > 0) {
    std::fprintf(stderr, "vumo-capture: raw: %d frames of %dx%d bgra, %d dropped\n", raw->written(),
                 run.summary.width, run.summary.height, raw->dropped());
  }
  if (run.signal) std::fprintf(stderr, "vumo-capture: stopped by %s\n", strsignal(run.signal));
  if (run.summary.frames == 0) std::fprintf(stderr, "vumo-capture: no frame arrived\n");
  bool written = true;
  for (const FrameSink &sink : sinks) written = reportWriter(*sink.writer) && written;
  if (rawFile && std::fclose(rawFile.release()) != 0) {
    std::fprintf(stderr, "vumo-capture: cannot write %s: %s\n", options.rawPath.c_str(), std::strerror(errno));
    written = false;
  }
  return run.summary.frames > 0 && run.summary.errorCode == 0 && written ? 0 : 1;
}

int runShot(const Options &options) {
  SignalStop signals;
  FrameWriter writer(pngFileOutput(options.shotPath), 1);
  Run run;
  if (!captureInto(options, {{&writer, 1}}, 1, false, signals, &run)) return 1;
  if (!reportWriter(writer)) return 1;
  if (run.summary.errorCode) std::fprintf(stderr, "vumo-capture: capture error %d\n", run.summary.errorCode);
  if (writer.written() == 1) return 0;
  if (run.signal) std::fprintf(stderr, "vumo-capture: stopped by %s\n", strsignal(run.signal));
  std::fprintf(stderr, "vumo-capture: no frame arrived\n");
  return 1;
}

}  // namespace vumo_capture
