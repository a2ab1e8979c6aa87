/* Records, constants and callback types of the VumoScreenCapture C interface.
 *
 * Every record has a fixed layout (little-endian, no gaps between fields); the asserts at the end of this
 * file keep it so. Records handed to callbacks are valid during the call only.
 */
#ifndef VUMO_SCREENCAPTURE_TYPES_H
#define VUMO_SCREENCAPTURE_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Pixel formats of a delivered frame (video_pixel_format). */
#define VUMO_SCREENCAPTURE_PIXEL_FORMAT_BGRA 4          /* data points at packed B, G, R, A bytes */
#define VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER 100 /* data is the frame's VumoPixelBuffer * */

/* Callback kinds, as registered through the vumo_screencapture_reg_... functions. Where each runs:
 *   1 capture error     code 2: on the caller's thread, inside vumo_screencapture_start_capture;
 *                       code 3: the window capture thread (a gone window, at every tick) or the main queue
 *                       (a gone display); code 4: a library thread of the screen capture
 *   2 window moved      the library's main queue
 *   3 frame             screen frames: the main queue; window and rectangle frames: the window image thread
 *   4 window frame      the window image thread, right after kind 3 for the same frame
 *   5 thumbnail record  the main queue (vumo_windowthumbnail.h)
 *   6 window status     the main queue
 *   8 process window    the main queue
 *   9 captured area     the main queue
 * The main queue is one thread of the library that runs its events in order. A callback may call any
 * function of the library, uninit and stop included; while it runs, later events of its thread wait. */
#define VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR 1
#define VUMO_SCREENCAPTURE_KIND_CAPTURED_WINDOW_MOVED 2
#define VUMO_SCREENCAPTURE_KIND_CAPTURED_FRAME_AVAILABLE 3
#define VUMO_SCREENCAPTURE_KIND_MUTIPLE_CAPTURED_FRAME_AVAILABLE 4
#define VUMO_SCREENCAPTURE_KIND_THUMBNAIL_WINDOW_STATUS_CHANGE 5
#define VUMO_SCREENCAPTURE_KIND_CAPTURED_WINDOW_STATUS_CHANGE 6
#define VUMO_SCREENCAPTURE_KIND_CAPTURE_PROCESS_WINDOW_CHANGE 8
#define VUMO_SCREENCAPTURE_KIND_CAPTURED_RECT_CHANGE 9

/* Error codes of the capture-error callback (kind 1). */
#define VUMO_SCREENCAPTURE_ERROR_NO_TARGET 2      /* capture started while no target was set */
#define VUMO_SCREENCAPTURE_ERROR_TARGET_GONE 3    /* the captured window or screen is gone, or gives no pictures */
#define VUMO_SCREENCAPTURE_ERROR_SCREEN_SESSION 4 /* the screen capture failed or was interrupted */

/* Target window modes (vumo_screencapture_set_target_window_mode). */
#define VUMO_SCREENCAPTURE_WINDOW_MODE_WINDOW 1        /* the window alone */
#define VUMO_SCREENCAPTURE_WINDOW_MODE_SCREEN_AREA 3   /* the screen area the window covers */
#define VUMO_SCREENCAPTURE_WINDOW_MODE_PROCESS 5       /* the windows of the window's process */

/* Resolution modes (vumo_screencapture_set_resolution_mode); any other value stretches. */
#define VUMO_SCREENCAPTURE_RESOLUTION_MODE_FIT 0  /* the whole frame, centred, bars of black */
#define VUMO_SCREENCAPTURE_RESOLUTION_MODE_FILL 1 /* the output covered, centred, the overflow cut */

/* Status of a tracked window (kind 6, status). Only the first change a check finds is reported. */
typedef enum vumo_screencapture_window_status {
  VUMO_SCREENCAPTURE_WINDOW_STATUS_DESTROYED = 1,  /* gone; told once, no frames follow */
  VUMO_SCREENCAPTURE_WINDOW_STATUS_MINIMIZED = 3,
  VUMO_SCREENCAPTURE_WINDOW_STATUS_ACTIVE = 4,     /* its application became the active one */
  VUMO_SCREENCAPTURE_WINDOW_STATUS_INACTIVE = 5,
  VUMO_SCREENCAPTURE_WINDOW_STATUS_NORMAL = 6,     /* back from minimised, hidden or off screen */
  VUMO_SCREENCAPTURE_WINDOW_STATUS_HIDDEN = 7,     /* its application was hidden */
  VUMO_SCREENCAPTURE_WINDOW_STATUS_MOVED = 8,      /* new bounds; kind 2 comes with it */
  VUMO_SCREENCAPTURE_WINDOW_STATUS_OFF_SCREEN = 11 /* not on the screen (another desktop, unmapped) */
} vumo_screencapture_window_status;

/* Code of the process-window callback (kind 8): another full-screen window of the target's presentation
 * program (a slide show) took over; sent at every check while it lasts. */
#define VUMO_SCREENCAPTURE_PROCESS_WINDOW_FULL_SCREEN 4

/* Coordinates: every rectangle and position the library reports (window bounds, kinds 2, 6 and 9) is in
 * points of the global desktop, origin at the main display's top-left corner, y downwards. */

typedef struct vumo_screencapture_video_frame_format {
  int32_t width;
  int32_t height;
  int32_t strides[4]; /* strides[0]: bytes per row; the others carry no meaning */
  int32_t rotation;   /* always 0 */
  int32_t video_pixel_format;
} vumo_screencapture_video_frame_format;

typedef struct vumo_screencapture_screen_item {
  uint32_t screen_id;
  uint32_t is_primary;
} vumo_screencapture_screen_item;

typedef struct vumo_screencapture_window_item {
  uint32_t handle;
  char title[256]; /* UTF-8, NUL-terminated, zero-filled behind the text */
  char reserved[256];
} vumo_screencapture_window_item;

typedef struct vumo_screencapture_process_window_item {
  char reserved[256];
  char title[256]; /* UTF-8, NUL-terminated, zero-filled behind the text */
  uint32_t handle;
} vumo_screencapture_process_window_item;

typedef struct vumo_screencapture_rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} vumo_screencapture_rect;

/* A thumbnail bitmap: rows of width * 4 bytes, top row first, each pixel red, green, blue, alpha
 * (alpha premultiplied). */
typedef struct vumo_windowthumbnail_bitmap {
  int32_t width;
  int32_t height;
  int32_t bits_per_pixel; /* 32 */
  uint32_t length;        /* width * height * 4 */
  uint8_t *data;
  int32_t bytes_per_row;
  uint8_t reserved[12];
} vumo_windowthumbnail_bitmap;

/* One window or screen of the library's window list; it owns its two bitmaps. */
typedef struct vumo_windowthumbnail_window_item {
  uint32_t window_id;
  uint32_t window_id2; /* the same id again */
  char title[256];     /* UTF-8, NUL-terminated, zero-filled behind the text */
  vumo_windowthumbnail_bitmap *icon;
  vumo_windowthumbnail_bitmap *image;
  uint8_t is_screen;
  uint8_t reserved[7];
} vumo_windowthumbnail_window_item;

/* Callbacks, by kind. user_data is what was registered with the function; records passed by pointer are
 * valid during the call only (copy what you keep).
 *
 * Frame time stamps (reference_time, in units of 1 / reference_time_scale seconds; the scale is 1000):
 * screen frames count milliseconds of a monotonic clock; window and rectangle frames count wall-clock
 * milliseconds since 1970 plus the offset of vumo_screencapture_set_timestamp_offset. */
typedef void (*vumo_screencapture_capture_error_callback)(int error_code, void *user_data); /* 1 */
typedef void (*vumo_screencapture_captured_window_moved_callback)(uint32_t window_id, int x, int y, int width,
                                                                  int height, void *user_data); /* 2 */
typedef void (*vumo_screencapture_captured_frame_available_callback)(
    const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
    uint64_t reference_time, uint32_t reference_time_scale, void *user_data); /* 3 */
typedef void (*vumo_screencapture_mutiple_captured_frame_available_callback)(
    const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
    uint64_t reference_time, uint32_t reference_time_scale, uint32_t window_id, void *user_data); /* 4 */
/* The status kind 5 passes with a pushed record (the only one the library pushes): its picture is ready. */
#define VUMO_WINDOWTHUMBNAIL_STATUS_PICTURE 5
typedef void (*vumo_windowthumbnail_window_status_change_callback)(int status,
                                                                   vumo_windowthumbnail_window_item *item,
                                                                   void *user_data); /* 5 */
typedef void (*vumo_screencapture_captured_window_status_change_callback)(int status, uint32_t window_id,
                                                                          vumo_screencapture_rect rect,
                                                                          void *user_data); /* 6 */
typedef void (*vumo_screencapture_capture_process_window_change_callback)(
    int code, void *user_data, vumo_screencapture_process_window_item item); /* 8 */
typedef void (*vumo_screencapture_captured_rect_change_callback)(vumo_screencapture_rect rect,
                                                                 void *user_data); /* 9 */

#ifdef __cplusplus
}
#define VUMO_SCREENCAPTURE_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define VUMO_SCREENCAPTURE_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* The layouts the host relies on. */
VUMO_SCREENCAPTURE_STATIC_ASSERT(sizeof(vumo_screencapture_video_frame_format) == 32, "frame format size");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_video_frame_format, height) == 4, "height");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_video_frame_format, strides) == 8, "strides");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_video_frame_format, rotation) == 24, "rotation");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_video_frame_format, video_pixel_format) == 28,
                                 "video_pixel_format");

VUMO_SCREENCAPTURE_STATIC_ASSERT(sizeof(vumo_screencapture_screen_item) == 8, "screen item size");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_screen_item, is_primary) == 4, "is_primary");

VUMO_SCREENCAPTURE_STATIC_ASSERT(sizeof(vumo_screencapture_window_item) == 516, "window item size");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_window_item, title) == 4, "window item title");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_window_item, reserved) == 260,
                                 "window item reserved");

VUMO_SCREENCAPTURE_STATIC_ASSERT(sizeof(vumo_screencapture_process_window_item) == 516,
                                 "process window item size");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_process_window_item, title) == 256,
                                 "process window item title");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_process_window_item, handle) == 512,
                                 "process window item handle");

VUMO_SCREENCAPTURE_STATIC_ASSERT(sizeof(vumo_screencapture_rect) == 16, "rect size");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_rect, top) == 4, "rect top");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_rect, right) == 8, "rect right");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_screencapture_rect, bottom) == 12, "rect bottom");

VUMO_SCREENCAPTURE_STATIC_ASSERT(sizeof(vumo_windowthumbnail_bitmap) == 40, "bitmap size");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_bitmap, height) == 4, "bitmap height");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_bitmap, bits_per_pixel) == 8, "bits_per_pixel");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_bitmap, length) == 12, "bitmap length");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_bitmap, data) == 16, "bitmap data");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_bitmap, bytes_per_row) == 24, "bytes_per_row");

VUMO_SCREENCAPTURE_STATIC_ASSERT(sizeof(vumo_windowthumbnail_window_item) == 288, "thumbnail item size");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_window_item, window_id2) == 4, "window_id2");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_window_item, title) == 8, "thumbnail title");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_window_item, icon) == 264, "thumbnail icon");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_window_item, image) == 272, "thumbnail image");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_window_item, is_screen) == 280, "is_screen");

#endif /* VUMO_SCREENCAPTURE_TYPES_H */
