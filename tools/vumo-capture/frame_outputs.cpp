/*
 * Turns a stored BGRA frame into bytes in a file or on a stream. Three factories each return a
 * callable that fits FrameWriter::Output. Both PNG variants meet in writePng, which encodes and
 * flushes, while the raw variant passes the pixel buffer straight to fwrite. Files opened here are
 * also closed here; stdout and a stream handed in by the caller are flushed but stay open.
 */
#include "frame_outputs.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace vumo_capture {
namespace {

struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};

std::string failure(const std::string &what) { return what + ": " + std::strerror(errno); }

// The caller says what failed, with the system's reason.
void quietPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietPngWarning(png_structp, png_const_charp) {}

// The frame as an RGB PNG: the alpha of screen pictures carries no meaning.
bool encodePng(FILE *file, const StoredFrame &frame) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietPngError, quietPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(frame.width) * 3);
  // An error inside libpng jumps back here with a nonzero value, so this branch frees both
  // structs. row is built before this point, so the jump bypasses no destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fast compression: pictures are for looking at, and the writer must keep up with the capture.
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t *src = frame.bgra.data() + static_cast<size_t>(y) * frame.width * 4;
    for (int x = 0; x < frame.width; ++x) {
      // Swaps blue and red: source bytes 10, 20, 30, 255 become 30, 20, 10.
      row[x * 3 + 0] = src[x * 4 + 2];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4 + 0];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Encodes into an open file and checks that every byte reached it.
bool writePng(FILE *file, const StoredFrame &frame, const std::string &name, std::string *reason) {
  // Cleared so that an old error is not reported as the reason. If encoding fails without setting
  // errno, the message names the target alone.
  errno = 0;
  if (encodePng(file, frame) && std::fflush(file) == 0 && !std::ferror(file)) return true;
  *reason = errno ? failure("cannot write " + name) : "cannot write " + name;
  return false;
}

bool writePngFile(const std::string &path, const StoredFrame &frame, std::string *reason) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    *reason = failure("cannot create " + path);
    return false;
  }
  if (!writePng(file.get(), frame, path, reason)) return false;
  // release() gives up ownership first, otherwise FileCloser would close the file a second time.
  // The result counts because closing can still report a write error.
  if (std::fclose(file.release()) != 0) {
    *reason = failure("cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace

FrameWriter::Output pngFolderOutput(std::string folder) {
  return [folder](const StoredFrame &frame, std::string *reason) {
    char name[32];
    // Index 7 gives "/frame-000007.png". A longer number widens the name, and any int fits the 32
    // bytes.
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame.index);
    return writePngFile(folder + name, frame, reason);
  };
}

FrameWriter::Output pngFileOutput(std::string path) {
  return [path](const StoredFrame &frame, std::string *reason) {
    if (path == "-") return writePng(stdout, frame, "standard output", reason);
    return writePngFile(path, frame, reason);
  };
}

FrameWriter::Output rawOutput(FILE *stream, std::string name) {
  // Shared pointers let the const call operator store the first frame's size, and copies of the
  // callable share it. Zero means no frame yet.
  auto width = std::make_shared<int>(0), height = std::make_shared<int>(0);
  return [=](const StoredFrame &frame, std::string *reason) {
    if (*width == 0) *width = frame.width, *height = frame.height;
    if (frame.width != *width || frame.height != *height) {
      *reason = "frame " + std::to_string(frame.index) + " is " + std::to_string(frame.width) + "x" +
                std::to_string(frame.height) + ", the stream's frames are " + std::to_string(*width) + "x" +
                std::to_string(*height) + " (--size keeps them the same)";
      return false;
    }
    errno = 0;
    // Flushing after each frame passes it on at once and ties a failure to the frame that met it.
    if (std::fwrite(frame.bgra.data(), 1, frame.bgra.size(), stream) == frame.bgra.size() &&
        std::fflush(stream) == 0) {
      return true;
    }
    *reason = failure("cannot write " + name);
    return false;
  };
}

}  // namespace vumo_capture
