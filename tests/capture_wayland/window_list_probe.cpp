// Prints the windows the Wayland backend lists on the desktop it runs on, one a line:
// "id<TAB>title<TAB>app id<TAB>states" (states: "minimised", "active", or "-"). Exit 1 where the compositor
// lists none at all.
#include <cstdio>

#include "capture/wayland/foreign_toplevels_wayland.h"

int main() {
  const auto toplevels = vumo::capture::wayland::ForeignToplevelsWayland::connect();
  if (!toplevels) {
    std::fputs("window list: the compositor lists no windows\n", stderr);
    return 1;
  }
  for (const auto& w : toplevels->windows(0, 0)) {
    const char* states = w.minimized ? (w.active ? "minimised,active" : "minimised") : (w.active ? "active" : "-");
    std::printf("%u\t%s\t%s\t%s\n", w.number, w.name.c_str(), w.ownerName.c_str(), states);
  }
  return 0;
}
