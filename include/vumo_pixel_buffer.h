/* Pixel buffers of VumoScreenCapture.
 *
 * A frame delivered with video_pixel_format 100 hands the host a VumoPixelBuffer* instead of the pixel
 * bytes. The buffer is reference counted: it is valid during the callback; retain it to keep it longer
 * and release it when done. Read the pixels between a lock and the matching unlock.
 *
 * Every function accepts any pointer: NULL, or a pointer that is not a live buffer of this library,
 * is logged and answered with 0, NULL or VUMO_PIXEL_BUFFER_INVALID_ARGUMENT.
 */
#ifndef VUMO_PIXEL_BUFFER_H
#define VUMO_PIXEL_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VUMO_PIXEL_BUFFER_API __attribute__((visibility("default")))

typedef struct VumoPixelBuffer VumoPixelBuffer;

/* Pixel formats (four-character codes of the platform the interface comes from). */
#define VUMO_PIXEL_FORMAT_24RGB 24u                /* 3 bytes a pixel: red, green, blue */
#define VUMO_PIXEL_FORMAT_32BGRA 1111970369u       /* 'BGRA': blue, green, red, alpha */

/* Lock flags. */
#define VUMO_PIXEL_BUFFER_LOCK_READ_ONLY 1u

/* Results of lock and unlock. */
#define VUMO_PIXEL_BUFFER_SUCCESS 0
#define VUMO_PIXEL_BUFFER_ERROR (-6660)             /* e.g. unlock without a matching lock */
#define VUMO_PIXEL_BUFFER_INVALID_ARGUMENT (-6661)

VUMO_PIXEL_BUFFER_API size_t vumo_pixel_buffer_get_width(const VumoPixelBuffer* buffer);
VUMO_PIXEL_BUFFER_API size_t vumo_pixel_buffer_get_height(const VumoPixelBuffer* buffer);
VUMO_PIXEL_BUFFER_API size_t vumo_pixel_buffer_get_bytes_per_row(const VumoPixelBuffer* buffer);
/* The bytes a host may read from the base address: bytes_per_row * (height - 1) plus the last row's
 * pixels. The buffer may be a view into a wider picture, so the last row has no padding behind it. */
VUMO_PIXEL_BUFFER_API size_t vumo_pixel_buffer_get_data_size(const VumoPixelBuffer* buffer);
VUMO_PIXEL_BUFFER_API uint32_t vumo_pixel_buffer_get_pixel_format(const VumoPixelBuffer* buffer);

/* flags: 0 or VUMO_PIXEL_BUFFER_LOCK_READ_ONLY; unlock takes the flags of the lock it ends. */
VUMO_PIXEL_BUFFER_API int32_t vumo_pixel_buffer_lock(VumoPixelBuffer* buffer, uint64_t flags);
VUMO_PIXEL_BUFFER_API int32_t vumo_pixel_buffer_unlock(VumoPixelBuffer* buffer, uint64_t flags);
/* The first byte of the top row while the buffer is locked; NULL while it is not. */
VUMO_PIXEL_BUFFER_API void* vumo_pixel_buffer_get_base_address(VumoPixelBuffer* buffer);

/* retain returns its argument (NULL for a pointer that is not a live buffer). */
VUMO_PIXEL_BUFFER_API VumoPixelBuffer* vumo_pixel_buffer_retain(VumoPixelBuffer* buffer);
VUMO_PIXEL_BUFFER_API void vumo_pixel_buffer_release(VumoPixelBuffer* buffer);

#ifdef __cplusplus
}
#endif

#endif /* VUMO_PIXEL_BUFFER_H */
