/* A small host of VumoScreenCapture: lists the screens and windows, captures a few frames of the
 * primary screen and of the frontmost window, and writes each frame as a PNG file.
 *   capture_host OUT_DIR [FRAMES]
 */
#define _POSIX_C_SOURCE 200809L /* clock_gettime, pthread_cond_timedwait */

#include <vumo/vumo_screencapture.h>

#include <png.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static int frames_wanted, frames_written, capture_error;
static const char *out_dir, *target_name;

static void write_png(const uint8_t *bgra, int width, int height, int stride, const char *path) {
  FILE *file = fopen(path, "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png_create_info_struct(png);
  if (!file || !png || !info || setjmp(png_jmpbuf(png))) {
    fprintf(stderr, "capture_host: cannot write %s\n", path);
  } else {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_bgr(png); /* the frames are B, G, R, A */
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, (png_const_bytep)(bgra + (size_t)y * stride));
    png_write_end(png, NULL);
  }
  png_destroy_write_struct(&png, &info);
  if (file) fclose(file);
}

/* Frames arrive on a thread of the library; the record is valid during the call only. */
static void on_frame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
                     uint64_t time, uint32_t scale, void *user_data) {
  (void)length, (void)time, (void)scale, (void)user_data;
  pthread_mutex_lock(&lock);
  if (frames_written < frames_wanted) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s-%d.png", out_dir, target_name, frames_written);
    write_png(data, format->width, format->height, format->strides[0], path);
    printf("%s: %dx%d\n", path, format->width, format->height);
    ++frames_written;
  }
  pthread_cond_broadcast(&changed);
  pthread_mutex_unlock(&lock);
}

static void on_error(int code, void *user_data) {
  (void)user_data;
  pthread_mutex_lock(&lock);
  capture_error = code;
  pthread_cond_broadcast(&changed);
  pthread_mutex_unlock(&lock);
}

/* Captures `frames` frames of the target already set; false when none came within ten seconds. */
static int capture(const char *name, int frames) {
  struct timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += 10;
  pthread_mutex_lock(&lock);
  target_name = name, frames_wanted = frames, frames_written = 0, capture_error = 0;
  pthread_mutex_unlock(&lock);
  vumo_screencapture_start_capture();
  pthread_mutex_lock(&lock);
  int waited = 0;
  while (frames_written < frames && !capture_error && !waited)
    waited = pthread_cond_timedwait(&changed, &lock, &deadline);
  int done = frames_written == frames;
  if (!done) fprintf(stderr, "capture_host: %s gave %d of %d frames (error %d)\n", name, frames_written, frames,
                     capture_error);
  pthread_mutex_unlock(&lock);
  vumo_screencapture_stop_capture();
  return done;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: capture_host OUT_DIR [FRAMES]\n");
    return 2;
  }
  out_dir = argv[1];
  int frames = argc > 2 ? atoi(argv[2]) : 3;
  vumo_screencapture_init();
  vumo_screencapture_reg_captured_frame_available_notify(on_frame, NULL);
  vumo_screencapture_reg_capture_error_notify(on_error, NULL);

  uint32_t screens = 0;
  vumo_screencapture_screen_item *screen_list = vumo_screencapture_enum_screen_list(&screens);
  uint32_t primary = 0;
  for (uint32_t i = 0; i < screens; ++i) {
    printf("screen %u%s\n", screen_list[i].screen_id, screen_list[i].is_primary ? " (primary)" : "");
    if (screen_list[i].is_primary) primary = screen_list[i].screen_id;
  }
  if (screens == 0) {
    fprintf(stderr, "capture_host: no screen to capture (is an X display set in DISPLAY?)\n");
    vumo_screencapture_free_screen_list(screen_list);
    vumo_screencapture_uninit();
    return 1;
  }

  int windows = 0;
  vumo_screencapture_window_item *window_list = vumo_screencapture_enum_window_list(0, &windows);
  uint32_t front = 0;
  for (int i = 0; i < windows; ++i) {
    int is_screen = 0; /* the list names the screens first */
    for (uint32_t s = 0; s < screens; ++s) is_screen |= window_list[i].handle == screen_list[s].screen_id;
    if (is_screen) continue;
    printf("window %u: %s\n", window_list[i].handle, window_list[i].title);
    if (!front) front = window_list[i].handle;
  }
  vumo_screencapture_free_window_list(window_list);
  vumo_screencapture_free_screen_list(screen_list);

  int ok = vumo_screencapture_set_target_screen(primary) && capture("screen", frames);
  if (ok && front) {
    ok = vumo_screencapture_set_target_window(front) &&
         vumo_screencapture_set_target_window_mode(VUMO_SCREENCAPTURE_WINDOW_MODE_WINDOW) &&
         capture("window", frames);
  }
  vumo_screencapture_uninit();
  return ok ? 0 : 1;
}
