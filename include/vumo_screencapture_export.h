/* Symbol export of VumoScreenCapture: the library is built with hidden visibility, and only what is
 * marked with this macro is reachable by the host. */
#ifndef VUMO_SCREENCAPTURE_EXPORT_H
#define VUMO_SCREENCAPTURE_EXPORT_H

#define VUMO_SCREENCAPTURE_API __attribute__((visibility("default")))

#endif /* VUMO_SCREENCAPTURE_EXPORT_H */
