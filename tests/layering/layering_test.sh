#!/bin/bash
# The capture layers' arrows run one way. Prints what breaks them and fails:
# - the platform layer neither includes the capture library's headers nor links the library's targets;
# - the platform's core and the simulated backend include no header of XCB, X11, PipeWire, SPA, GLib or
#   librsvg, nor one of the layers above them (the backends, desktop entries, the backend choice);
# - the core target links none of those layers or libraries and compiles with none of their folders, and
#   a program of the core and the simulated backend loads none of those libraries.
# Usage: layering_test.sh SOURCE_ROOT [CORE_LINK_LIBRARIES CORE_INCLUDE_DIRECTORIES [CORE_PROGRAM]]
# (lists split by ',').
root=${1:?source root}
capture=$root/platform/capture
fail() {
  echo "$1"
  echo "$2"
  failed=1
}

upward=$(grep -rn 'screencapture/' "$root/platform" --include=*.h --include=*.cpp
         grep -rnE 'vumo_capture_(log|settings|session|window_model|c_boundary|api|facade)|VumoScreenCapture|vumo_screencapture' \
           "$root/platform" --include=CMakeLists.txt --include=*.cmake)
[ -n "$upward" ] && fail "the platform layer reaches up into the capture library:" "$upward"

core_sources=$(find "$capture" \( -path "$capture/x11" -o -path "$capture/wayland" -o -path "$capture/xdg" \
                 -o -path "$capture/no_display" -o -path "$capture/backends" \) -prune -o \
                 \( -name '*.h' -o -name '*.cpp' \) -print)
core_includes=$(grep -nHE '^\s*#\s*include\s*[<"](xcb/|X11/|pipewire/|spa/|gio/|glib|librsvg/|capture/(x11|wayland|xdg|no_display|backends)/)' \
                  $core_sources)
[ -n "$core_includes" ] && fail "the platform's core includes a backend's headers:" "$core_includes"

if [ $# -ge 3 ]; then
  links=$(tr ',' '\n' <<<"$2" | grep -E 'CAPTURE_XCB|CAPTURE_WAYLAND|LIBRSVG|xcb|pipewire|gio|vumo_capture_(x11|wayland|xdg|no_display|backends)')
  [ -n "$links" ] && fail "the core target links a backend:" "$links"
  folders=$(tr ',' '\n' <<<"$3" | grep -E 'pipewire|spa-|glib-|gio-|librsvg|xcb')
  [ -n "$folders" ] && fail "the core target compiles with a backend's include folders:" "$folders"
fi
if [ $# -ge 4 ]; then
  [ -x "$4" ] || fail "no program to look into:" "$4"
  loaded=$(ldd "$4" | grep -E 'libxcb|libX11|libpipewire|libgio|libglib|librsvg')
  [ -n "$loaded" ] && fail "$(basename "$4"), of the core and the simulated backend, loads a backend's library:" "$loaded"
fi
exit ${failed:-0}
