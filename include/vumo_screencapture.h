/* VumoScreenCapture: the C interface.
 *
 * Call vumo_screencapture_init first and register callbacks after it: registrations made before init
 * are lost, and so are all registrations at a re-initialisation. Every function may be called at any
 * time and from any thread (except init and uninit, which must not run concurrently with other calls);
 * before init, after uninit and for bad arguments a function logs and does nothing. Target and start
 * requests take effect on the library's own queue: a true result means that the request was accepted.
 *
 * Lists returned by the library belong to the host until it passes them to the matching free function.
 *
 * Callbacks run on the library's threads (vumo_screencapture_types.h says which kind runs where), except
 * error code 2, which start_capture delivers on the caller's thread before it returns.
 *
 * vumo_screencapture_uninit waits for the callbacks still running on other threads and drops every event
 * still queued, so that once it returns no callback of any kind runs and the host may free what they use.
 * A host must therefore not call it while holding a lock that one of its callbacks takes: that would
 * deadlock. Calling it from inside a callback is allowed (it does not wait for that call).
 *
 * No C++ exception leaves the library: a function whose work fails that way logs it and answers as it
 * does for bad arguments. An exception thrown by a host callback is caught and logged by the library.
 */
#ifndef VUMO_SCREENCAPTURE_H
#define VUMO_SCREENCAPTURE_H

#include <stdbool.h>
#include <stdint.h>

#include "vumo_screencapture_export.h"
#include "vumo_screencapture_types.h"
#include "vumo_windowthumbnail.h"

#ifdef __cplusplus
extern "C" {
#endif

VUMO_SCREENCAPTURE_API void vumo_screencapture_init(void);
VUMO_SCREENCAPTURE_API void vumo_screencapture_uninit(void);
/* level: 0 silent, 1 error, 2 warning, 3 notice, 4 debug. The folder may be set at any time. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_set_log_level(int level, const char *log_folder);

/* Starts capturing the target. With no target set it calls the error callback with code 2 on this thread,
 * before it returns: do not hold a lock here that the error callback takes. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_start_capture(void);
/* Once it returns no frame (kinds 3, 4) and no area report (kind 9) is delivered until the next start; the
 * capture itself ends a moment later. Like uninit, it waits for a frame callback running on another
 * thread, so the same lock rule holds. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_stop_capture(void);
VUMO_SCREENCAPTURE_API bool vumo_screencapture_is_capturing(void);

/* 5..60; other rates are refused and the rate stays. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_set_fps(int fps);
/* add: true adds the ids to the windows left out of screen captures, false removes them. A screen target
 * chosen while some are left out is captured as a composition of the other windows (window path). */
VUMO_SCREENCAPTURE_API void vumo_screencapture_set_excluded_windows(const uint32_t *windows, int count, bool add);
/* Milliseconds added to the time stamps of window and rectangle frames (screen frames keep theirs). */
VUMO_SCREENCAPTURE_API void vumo_screencapture_set_timestamp_offset(uint64_t offset);
/* Output size of window and rectangle captures, in pixels; 0 x 0 keeps the captured size. Screen frames
 * are never scaled. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_set_resolution(int width, int height);
/* VUMO_SCREENCAPTURE_RESOLUTION_MODE_...; any other value stretches. Like the two calls below it, it
 * switches capture to the window path with that path's window target: after set_target_screen it captures
 * the window targeted before it, or, with none, delivers no frames and no error. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_set_resolution_mode(int mode);

/* A window id, or a screen id (captured through the window path); 0 is the main display. Resets the
 * window rectangle and the extra windows; a running capture goes on with the new target. */
VUMO_SCREENCAPTURE_API bool vumo_screencapture_set_target_window(uint32_t window);
/* More windows captured in turn with the target, each frame naming its window (kind 4). */
VUMO_SCREENCAPTURE_API bool vumo_screencapture_set_extra_target_windows(const uint32_t *windows, int count,
                                                                        bool add);
/* VUMO_SCREENCAPTURE_WINDOW_MODE_...; switches to the window path (see set_resolution_mode). */
VUMO_SCREENCAPTURE_API bool vumo_screencapture_set_target_window_mode(int mode);
/* The part of the target window to capture, in points from its top-left corner; a width or height of 0
 * or less captures the whole window. Switches to the window path (see set_resolution_mode). */
VUMO_SCREENCAPTURE_API bool vumo_screencapture_set_target_window_rect(int left, int top, int width, int height);
/* Does nothing; use vumo_windowthumbnail_show_source_window. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_activate_window_when_capturing(uint32_t window);
/* A rectangle of a screen, in points from the screen's top-left corner, captured through the window path
 * (wall-clock time stamps, scaled by set_resolution). */
VUMO_SCREENCAPTURE_API bool vumo_screencapture_set_target_rect(uint32_t screen_id, int left, int top, int width,
                                                               int height);
/* The same as vumo_screencapture_set_target_rect. */
VUMO_SCREENCAPTURE_API bool vumo_screencapture_set_target_screen_rect(uint32_t screen_id, int left, int top,
                                                                      int width, int height);
/* A whole screen (screen path, monotonic time stamps), or a composition without the excluded windows when
 * some are set. Choosing the display already captured drops a screen rectangle chosen before; a new
 * display keeps the cursor and click choices. */
VUMO_SCREENCAPTURE_API bool vumo_screencapture_set_target_screen(uint32_t screen_id);

VUMO_SCREENCAPTURE_API void vumo_screencapture_set_cursor_visible(bool visible);
VUMO_SCREENCAPTURE_API void vumo_screencapture_enable_click_animation(bool enable);
/* Not implemented: reads and writes nothing. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_get_virtual_desktop_rect(void);

/* Never NULL while count is given and the library works; *count is the number of items (0 with NULL).
 * On a Wayland session the first listing may wait up to 5 s for the user's choice in the desktop's
 * screen-sharing dialog. */
VUMO_SCREENCAPTURE_API vumo_screencapture_screen_item *vumo_screencapture_enum_screen_list(uint32_t *count);
VUMO_SCREENCAPTURE_API void vumo_screencapture_free_screen_list(vumo_screencapture_screen_item *list);
/* Screens first ("desk 1", ...), then the capturable windows, front to back. flag has no effect. On a
 * wlroots Wayland desktop the windows are the compositor's, in its order, by title alone: they have no
 * rectangle, and capturing one fails once with VUMO_SCREENCAPTURE_ERROR_TARGET_GONE (no pictures). */
VUMO_SCREENCAPTURE_API vumo_screencapture_window_item *vumo_screencapture_enum_window_list(int flag, int *count);
VUMO_SCREENCAPTURE_API void vumo_screencapture_free_window_list(vumo_screencapture_window_item *list);

/* VUMO_SCREENCAPTURE_PIXEL_FORMAT_BGRA or VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER; other values
 * deliver BGRA. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_set_capture_video_pixel_format(int format);
/* Writes the window's bounds in global points (main display's top-left origin; all zero when it is not
 * known); returns true. */
VUMO_SCREENCAPTURE_API bool vumo_screencapture_get_window_rect(uint32_t window, vumo_screencapture_rect *rect);

/* Registering a kind again replaces its function and user data; a NULL function switches it off (a call
 * already under way may still end after that). Registrations count from init to uninit. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_reg_capture_error_notify(
    vumo_screencapture_capture_error_callback callback, void *user_data);
VUMO_SCREENCAPTURE_API void vumo_screencapture_reg_captured_window_moved_notify(
    vumo_screencapture_captured_window_moved_callback callback, void *user_data);
VUMO_SCREENCAPTURE_API void vumo_screencapture_reg_captured_frame_available_notify(
    vumo_screencapture_captured_frame_available_callback callback, void *user_data);
VUMO_SCREENCAPTURE_API void vumo_screencapture_reg_mutiple_captured_frame_available_notify(
    vumo_screencapture_mutiple_captured_frame_available_callback callback, void *user_data);
VUMO_SCREENCAPTURE_API void vumo_screencapture_reg_captured_window_status_change_notify(
    vumo_screencapture_captured_window_status_change_callback callback, void *user_data);
VUMO_SCREENCAPTURE_API void vumo_screencapture_reg_capture_process_window_change_notify(
    vumo_screencapture_capture_process_window_change_callback callback, void *user_data);
VUMO_SCREENCAPTURE_API void vumo_screencapture_reg_captured_rect_change_notify(
    vumo_screencapture_captured_rect_change_callback callback, void *user_data);

/* The callbacks through which the VumoScreenCapture object forwards events to its delegate; user_data
 * is that object. */
VUMO_SCREENCAPTURE_API void vumo_screencapture_captured_frame_available_notify(
    const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
    uint64_t reference_time, uint32_t reference_time_scale, void *user_data);
VUMO_SCREENCAPTURE_API void vumo_screencapture_mutiple_captured_frame_available_notify(
    const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
    uint64_t reference_time, uint32_t reference_time_scale, uint32_t window_id, void *user_data);
VUMO_SCREENCAPTURE_API void vumo_screencapture_capture_error_notify(int error_code, void *user_data);
VUMO_SCREENCAPTURE_API void vumo_screencapture_captured_window_status_change_notify(int status,
                                                                                   uint32_t window_id,
                                                                                   vumo_screencapture_rect rect,
                                                                                   void *user_data);
VUMO_SCREENCAPTURE_API void vumo_screencapture_capture_process_window_change_notify(
    int code, void *user_data, vumo_screencapture_process_window_item item);

#ifdef __cplusplus
}
#endif

#endif /* VUMO_SCREENCAPTURE_H */
