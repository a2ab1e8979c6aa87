// The thumbnails command of a build without Qt, which draws the contact sheet.
#include "thumbnail_sheet.h"

namespace vumo_capture {

int writeThumbnails(const Options &, FILE *) {
  std::fputs("vumo-capture: thumbnails: this build has no Qt to draw the contact sheet\n", stderr);
  return 1;
}

}  // namespace vumo_capture
