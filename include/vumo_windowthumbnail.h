/* VumoScreenCapture: the window thumbnail interface, for a host's picker of windows and screens.
 *
 * Every function works on the library that vumo_screencapture_init started; before init and after uninit
 * they do nothing and return 0, false or NULL. Lists and pushed records belong to the host until it
 * passes them to vumo_windowthumbnail_free_windows; each list knows its own length, so the count given
 * there only has to be the one the list came with.
 */
#ifndef VUMO_WINDOWTHUMBNAIL_H
#define VUMO_WINDOWTHUMBNAIL_H

#include <stdbool.h>
#include <stdint.h>

#include "vumo_screencapture_export.h"
#include "vumo_screencapture_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A bitmap size bound in pixels. */
typedef struct vumo_windowthumbnail_size {
  int32_t width;
  int32_t height;
} vumo_windowthumbnail_size;

/* true: find_windows lists titles and icons only, without taking any snapshot. Kept for the process. */
VUMO_SCREENCAPTURE_API void vumo_windowthumbnail_find_windows_async(bool without_pictures);
/* Screens first, then the capturable windows; *count is the number of records. NULL for a NULL count. */
VUMO_SCREENCAPTURE_API vumo_windowthumbnail_window_item *vumo_windowthumbnail_find_windows(int32_t *count);
/* Frees a list of find_windows or one pushed record (count 1), with their bitmaps. NULL does nothing. */
VUMO_SCREENCAPTURE_API void vumo_windowthumbnail_free_windows(vumo_windowthumbnail_window_item *list,
                                                              int32_t count);
/* Picture bound (400 x 400 at start) and icon bound (100 x 100); NULL keeps that bound. A side above
 * 4096 is cut to 4096; a side of 0 or less gives no bitmap. */
VUMO_SCREENCAPTURE_API void vumo_windowthumbnail_set_thumbnailbitmap_size(
    const vumo_windowthumbnail_size *image_size, const vumo_windowthumbnail_size *icon_size);
/* false when the id matches no window or screen; else true, and the record with the picture arrives
 * later through the status callback, on the library's main queue. */
VUMO_SCREENCAPTURE_API bool vumo_windowthumbnail_register(uint32_t window_id);
/* Nothing to undo: true. */
VUMO_SCREENCAPTURE_API bool vumo_windowthumbnail_unregister(uint32_t window_id);
/* command 1 brings the window to the front, 2 hides its application; others give false. */
VUMO_SCREENCAPTURE_API bool vumo_windowthumbnail_show_source_window(uint32_t window_id, int32_t command);
/* true when the window can be captured now. */
VUMO_SCREENCAPTURE_API bool vumo_windowthumbnail_window_checkStatus(uint32_t window_id);
/* The status callback (one receiver; NULL switches it off). The host owns each record it receives. */
VUMO_SCREENCAPTURE_API void vumo_windowthumbnail_reg_window_status_change_notify(
    vumo_windowthumbnail_window_status_change_callback callback, void *user_data);
/* The status callback that VumoWindowThumbnail registers for itself; user_data is that object. */
VUMO_SCREENCAPTURE_API void vumo_windowthumbnail_window_status_change_notify(int32_t status,
                                                                           vumo_windowthumbnail_window_item *item,
                                                                           void *user_data);

#ifdef __cplusplus
}
#endif

VUMO_SCREENCAPTURE_STATIC_ASSERT(sizeof(vumo_windowthumbnail_size) == 8, "thumbnail size record");
VUMO_SCREENCAPTURE_STATIC_ASSERT(offsetof(vumo_windowthumbnail_size, height) == 4, "thumbnail size height");

#endif /* VUMO_WINDOWTHUMBNAIL_H */
