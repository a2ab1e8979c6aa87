#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vumo_capture {

enum class Command { kNone, kHelp, kVersion, kList, kCapture, kShot, kThumbnails };

struct TargetRect {
  int left = 0, top = 0, width = 0, height = 0;
};

struct Options {
  Command command = Command::kNone;
  bool json = false;

  // What to capture: a screen (default: the main display), a rectangle of it, or a window.
  std::optional<uint32_t> screen;
  std::optional<TargetRect> rect;
  std::optional<uint32_t> window;
  std::optional<TargetRect> crop;    // with --window: a part of it, in points from its top-left corner
  std::optional<int> windowMode;     // 1 the window alone, 3 the screen area under it, 5 its process's windows
  std::vector<uint32_t> exclude;     // windows left out of screen and process pictures
  int outputWidth = 0, outputHeight = 0;  // 0: frames at their own size
  int resolutionMode = 0;            // 0 fit, 1 fill, 2 stretch

  int fps = 30;
  int frames = 0;       // 0: run for `seconds`
  double seconds = 0;   // 0 with frames 0: 5 seconds
  bool cursor = true;
  bool pixelBuffer = false;  // deliver VumoPixelBuffer * (format 100) instead of bytes
  std::string pngFolder;     // empty: no pictures
  std::string rawPath;       // empty: no raw stream; "-": standard output
  std::string shotPath;      // shot: the PNG file, "-" for standard output
  int pngEvery = 1;
  std::string logFolder;
  int logLevel = 3;

  // thumbnails: the picture bound (the library's default when not given) and whether to leave pictures out.
  std::optional<std::pair<int, int>> thumbnailSize;
  bool iconsOnly = false;
};

// Fills `options` from the command line; false with a one-line message in `error` when it is not usable.
bool parseOptions(int argc, char **argv, Options *options, std::string *error);

// The whole help (--help) and its first lines (no arguments).
const char *usage();
const char *shortUsage();

}  // namespace vumo_capture
