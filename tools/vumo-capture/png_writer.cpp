#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace vumo_capture {
namespace {

constexpr size_t kMaxBacklog = 120;

struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};

}  // namespace

PngWriter::PngWriter(std::string folder) : folder_(std::move(folder)), thread_([this] { run(); }) {}

PngWriter::~PngWriter() { finish(); }

void PngWriter::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void PngWriter::push(StoredFrame frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || backlog_.size() >= kMaxBacklog) {
      ++dropped_;
      return;
    }
    backlog_.push_back(std::move(frame));
  }
  wake_.notify_one();
}

int PngWriter::written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

int PngWriter::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

int PngWriter::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

void PngWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !backlog_.empty(); });
    if (backlog_.empty()) return;
    StoredFrame frame = std::move(backlog_.front());
    backlog_.pop_front();
    lock.unlock();
    const bool ok = write(frame);
    lock.lock();
    ++(ok ? written_ : failed_);
  }
}

bool PngWriter::write(const StoredFrame &frame) const {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06d.png", frame.index);
  std::unique_ptr<FILE, FileCloser> file(std::fopen((folder_ + name).c_str(), "wb"));
  if (!file) return false;

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(frame.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fast compression: pictures are for looking at, and the writer must keep up with the capture.
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  // The alpha of screen pictures carries no meaning: write what the screen shows.
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t *src = frame.bgra.data() + static_cast<size_t>(y) * frame.width * 4;
    for (int x = 0; x < frame.width; ++x) {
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

}  // namespace vumo_capture
