#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

namespace vumo_capture {
namespace {

bool parseInt(const char *text, long min, long max, long *value) {
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return false;
  *value = v;
  return true;
}

bool parseId(const char *text, uint32_t *id) {
  long v = 0;
  if (!parseInt(text, 0, std::numeric_limits<uint32_t>::max(), &v)) return false;
  *id = static_cast<uint32_t>(v);
  return true;
}

bool parseRect(const char *text, TargetRect *rect) {
  int values[4];
  const char *p = text;
  for (int i = 0; i < 4; ++i) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (errno != 0 || end == p || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      return false;
    }
    values[i] = static_cast<int>(v);
    if (i < 3 && *end != ',') return false;
    if (i == 3 && *end != '\0') return false;
    p = end + 1;
  }
  *rect = TargetRect{values[0], values[1], values[2], values[3]};
  return true;
}

// "ID[,ID...]" appended to ids.
bool parseIds(const char *text, std::vector<uint32_t> *ids) {
  std::string list(text);
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    uint32_t id = 0;
    if (!parseId(list.substr(start, comma - start).c_str(), &id)) return false;
    ids->push_back(id);
    start = comma + 1;
  }
  return true;
}

bool parseSize(const char *text, int *width, int *height) {
  char *end = nullptr;
  errno = 0;
  const long w = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != 'x' || w < 1 || w > std::numeric_limits<int>::max()) return false;
  const char *p = end + 1;
  const long h = std::strtol(p, &end, 10);
  if (errno != 0 || end == p || *end != '\0' || h < 1 || h > std::numeric_limits<int>::max()) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool takesValue(const std::string &option) {
  static const char *const kWithValue[] = {"--screen", "--window", "--mode",  "--crop",      "--exclude",
                                           "--size",   "--rect",   "--fps",   "--frames",    "--seconds",
                                           "--png",    "--raw",    "--png-every", "--log", "--log-level"};
  return std::any_of(std::begin(kWithValue), std::end(kWithValue), [&](const char *o) { return option == o; });
}

}  // namespace

const char *shortUsage() {
  return "usage: vumo-capture list [--json]\n"
         "       vumo-capture capture [target] [options]\n"
         "       vumo-capture shot [target] FILE|-\n"
         "       vumo-capture thumbnails [--size WxH] [--icons-only] --png DIR\n"
         "       vumo-capture --help | --version\n";
}

const char *usage() {
  static const std::string text = std::string(shortUsage()) +
         "\n"
         "Drives the VumoScreenCapture C interface on the display in $DISPLAY.\n"
         "\n"
         "list                 the screens (id, primary) and the capturable windows (handle, title)\n"
         "  --json             as one JSON object {\"screens\": [...], \"windows\": [...]}\n"
         "\n"
         "capture              capture frames and print what arrived and the measured rate\n"
         "  target (one of; default: the main display)\n"
         "  --screen ID        a whole screen\n"
         "  --rect X,Y,W,H     a rectangle of the screen (--screen, default the main one), in points\n"
         "                     from its top-left corner; goes through the window path\n"
         "  --window ID        one window (an id from `list`); goes through the window path\n"
         "  --mode 1|3|5       with --window: the window alone (1, default), the screen area it covers (3),\n"
         "                     or all windows of its process (5)\n"
         "  --crop X,Y,W,H     with --window: that part of it, in points from its top-left corner\n"
         "  --exclude ID[,ID]  leave these windows out of screen, rectangle and --mode 5 frames (repeatable)\n"
         "  --size WxH         scale the frames to W x H pixels (sides above 8192 are scaled down)\n"
         "  --fit|--fill|--stretch  how --size scales: whole frame with bars (default), covering, or stretched\n"
         "  options\n"
         "  --fps N            frames per second, 5..60 (default 30)\n"
         "  --frames N         stop after N frames\n"
         "  --seconds S        stop after S seconds (default 5 when --frames is not given)\n"
         "  --no-cursor        leave the mouse cursor out of the frames\n"
         "  --pixel-buffer     receive frames as pixel buffers (format 100) instead of bytes (format 4)\n"
         "  --png DIR          write the frames as DIR/frame-NNNNNN.png\n"
         "  --raw FILE|-       write the frames as raw BGRA, one after the other, to FILE or to standard\n"
         "                     output (the summary then goes to standard error); every frame has the\n"
         "                     first one's size. Encode them with\n"
         "                       vumo-capture capture --rect 0,0,1280,720 --raw - |\n"
         "                       ffmpeg -f rawvideo -pixel_format bgra -video_size 1280x720 -framerate 30 \\\n"
         "                              -i - out.mp4\n"
         "  --png-every N      with --png, write every Nth frame only (default 1)\n"
         "  --log DIR          write the library's log into DIR (scrambled; read it with vumo-logcat)\n"
         "  --log-level N      0..4 (default 3)\n"
         "  --json             print the summary as JSON\n"
         "\n"
         "shot                 write one frame of the target as a PNG file, or to standard output for -\n"
         "  target as for capture, and --no-cursor, --size, --fit|--fill|--stretch, --log, --log-level\n"
         "\n"
         "thumbnails           list the candidates with picture and icon and write them as DIR/picture-ID.png,\n"
         "                     DIR/icon-ID.png and one DIR/contact-sheet.png of all of them with their titles\n"
         "  --size WxH         the picture bound in pixels (default 400x400)\n"
         "  --icons-only       list without pictures (no snapshot is taken)\n"
         "  --log DIR, --log-level N as for capture\n"
         "\n"
         "On a terminal, capture shows its progress on standard error. SIGINT and SIGTERM end a capture\n"
         "early with its summary; a second one ends the program at once.\n"
         "\n"
         "Exit status: 0 when frames arrived and were written, 1 when none did, the display cannot be\n"
         "opened, the library reported an error or a file could not be written, 2 for a bad command line.\n";
  return text.c_str();
}

bool parseOptions(int argc, char **argv, Options *options, std::string *error) {
  if (argc < 2) {
    options->command = Command::kNone;
    return true;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    options->command = Command::kHelp;
    return true;
  }
  if (command == "--version" || command == "-V") {
    options->command = Command::kVersion;
    return true;
  }
  if (command == "list") {
    options->command = Command::kList;
  } else if (command == "capture") {
    options->command = Command::kCapture;
  } else if (command == "shot") {
    options->command = Command::kShot;
  } else if (command == "thumbnails") {
    options->command = Command::kThumbnails;
  } else {
    *error = "unknown command: " + command;
    return false;
  }

  auto fail = [error](const std::string &message) {
    *error = message;
    return false;
  };
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    auto value = [&]() -> const char * { return argv[++i]; };
    long n = 0;
    if (arg == "--json") {
      options->json = true;
    } else if (arg == "--help" || arg == "-h") {
      options->command = Command::kHelp;
      return true;
    } else if (options->command == Command::kList) {
      return fail("list takes only --json, not " + arg);
    } else if (options->command == Command::kThumbnails && arg == "--icons-only") {
      options->iconsOnly = true;
    } else if (options->command == Command::kThumbnails && hasValue && arg == "--size") {
      int width = 0, height = 0;
      if (!parseSize(value(), &width, &height) || width > 4096 || height > 4096) {
        return fail("--size needs WxH with sides of 1 to 4096");
      }
      options->thumbnailSize = std::make_pair(width, height);
    } else if (options->command == Command::kThumbnails && arg != "--png" && arg != "--log" &&
               arg != "--log-level") {
      return fail("thumbnails takes --size, --icons-only, --png, --log and --log-level, not " + arg);
    } else if (options->command == Command::kShot && (arg == "-" || arg.rfind("-", 0) != 0)) {
      if (!options->shotPath.empty()) return fail("shot writes one file, not " + options->shotPath + " and " + arg);
      options->shotPath = arg;
    } else if (options->command == Command::kShot &&
               (arg == "--fps" || arg == "--frames" || arg == "--seconds" || arg == "--png" ||
                arg == "--png-every" || arg == "--raw" || arg == "--pixel-buffer")) {
      return fail("shot takes no " + arg);
    } else if (arg == "--no-cursor") {
      options->cursor = false;
    } else if (arg == "--pixel-buffer") {
      options->pixelBuffer = true;
    } else if (arg == "--fit" || arg == "--fill" || arg == "--stretch") {
      options->resolutionMode = arg == "--fit" ? 0 : arg == "--fill" ? 1 : 2;
    } else if (!takesValue(arg)) {
      return fail("unknown option: " + arg);
    } else if (!hasValue) {
      return fail(arg + " needs a value");
    } else if (arg == "--screen") {
      uint32_t id = 0;
      if (!parseId(value(), &id)) return fail("--screen needs a screen id");
      options->screen = id;
    } else if (arg == "--window") {
      uint32_t id = 0;
      if (!parseId(value(), &id)) return fail("--window needs a window id");
      options->window = id;
    } else if (arg == "--mode") {
      if (!parseInt(value(), 1, 5, &n) || (n != 1 && n != 3 && n != 5)) return fail("--mode needs 1, 3 or 5");
      options->windowMode = static_cast<int>(n);
    } else if (arg == "--crop") {
      TargetRect crop;
      if (!parseRect(value(), &crop)) return fail("--crop needs X,Y,W,H");
      options->crop = crop;
    } else if (arg == "--exclude") {
      if (!parseIds(value(), &options->exclude)) return fail("--exclude needs window ids: ID[,ID...]");
    } else if (arg == "--size") {
      if (!parseSize(value(), &options->outputWidth, &options->outputHeight)) return fail("--size needs WxH");
    } else if (arg == "--rect") {
      TargetRect rect;
      if (!parseRect(value(), &rect)) return fail("--rect needs X,Y,W,H");
      options->rect = rect;
    } else if (arg == "--fps") {
      if (!parseInt(value(), 5, 60, &n)) return fail("--fps needs a rate of 5 to 60");
      options->fps = static_cast<int>(n);
    } else if (arg == "--frames") {
      if (!parseInt(value(), 1, std::numeric_limits<int>::max(), &n)) return fail("--frames needs N > 0");
      options->frames = static_cast<int>(n);
    } else if (arg == "--seconds") {
      char *end = nullptr;
      const char *text = value();
      const double s = std::strtod(text, &end);
      if (end == text || *end != '\0' || !(s > 0) || s > 86400) return fail("--seconds needs S > 0");
      options->seconds = s;
    } else if (arg == "--png") {
      options->pngFolder = value();
      if (options->pngFolder.empty() || options->pngFolder == "-") {
        return fail("--png needs a folder; --raw - writes frames to standard output");
      }
    } else if (arg == "--raw") {
      options->rawPath = value();
      if (options->rawPath.empty()) return fail("--raw needs a file or -");
    } else if (arg == "--png-every") {
      if (!parseInt(value(), 1, std::numeric_limits<int>::max(), &n)) return fail("--png-every needs N > 0");
      options->pngEvery = static_cast<int>(n);
    } else if (arg == "--log") {
      options->logFolder = value();
    } else if (arg == "--log-level") {
      if (!parseInt(value(), 0, 4, &n)) return fail("--log-level needs 0..4");
      options->logLevel = static_cast<int>(n);
    } else {
      return fail("unknown option: " + arg);
    }
  }
  if (options->window && (options->rect || options->screen)) {
    return fail("--window cannot be combined with --screen or --rect");
  }
  if ((options->windowMode || options->crop) && !options->window) return fail("--mode and --crop need --window");
  if (options->command == Command::kThumbnails && options->pngFolder.empty()) {
    return fail("thumbnails needs --png DIR");
  }
  if (options->command == Command::kShot && options->shotPath.empty()) return fail("shot needs a FILE or -");
  if (options->frames == 0 && options->seconds == 0) options->seconds = 5;
  return true;
}

}  // namespace vumo_capture
