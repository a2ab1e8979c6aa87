#include "listing.h"

#include <cstring>
#include <string>

#include "json_text.h"
#include "screencapture/log/control_escape.h"
#include "vumo_screencapture.h"

namespace vumo_capture {

void printListing(FILE *out, bool json) {
  uint32_t screenCount = 0;
  vumo_screencapture_screen_item *screens = vumo_screencapture_enum_screen_list(&screenCount);
  int windowCount = 0;
  vumo_screencapture_window_item *windows = vumo_screencapture_enum_window_list(0, &windowCount);

  if (json) {
    std::string text = "{\"screens\": [";
    for (uint32_t i = 0; i < screenCount; ++i) {
      text += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(screens[i].screen_id) +
              ", \"primary\": " + (screens[i].is_primary ? "true" : "false") + "}";
    }
    text += "], \"windows\": [";
    for (int i = 0; i < windowCount; ++i) {
      const std::string title(windows[i].title, strnlen(windows[i].title, sizeof windows[i].title));
      text += (i ? ", " : "") + std::string("{\"handle\": ") + std::to_string(windows[i].handle) +
              ", \"title\": " + jsonString(title) + "}";
    }
    text += "]}\n";
    std::fputs(text.c_str(), out);
  } else {
    std::fprintf(out, "screens (%u):\n", screenCount);
    for (uint32_t i = 0; i < screenCount; ++i) {
      std::fprintf(out, "  %u%s\n", screens[i].screen_id, screens[i].is_primary ? "  primary" : "");
    }
    std::fprintf(out, "windows (%d, screens first):\n", windowCount);
    for (int i = 0; i < windowCount; ++i) {
      // A title holding a newline or a terminal sequence must not read as a line of its own.
      const std::string title(windows[i].title, strnlen(windows[i].title, sizeof windows[i].title));
      std::fprintf(out, "  %-10u %s\n", windows[i].handle, vumo::log::escaped(title).c_str());
    }
  }
  vumo_screencapture_free_screen_list(screens);
  vumo_screencapture_free_window_list(windows);
}

}  // namespace vumo_capture
