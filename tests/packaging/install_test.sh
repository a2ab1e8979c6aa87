#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1" source="$2"
work="$(mktemp -d)"
xvfb_pid="" wm_pid="" client_pid=""
stop() { for pid in "$client_pid" "$wm_pid" "$xvfb_pid"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null; done; true; }
trap 'stop; rm -rf "$work"' EXIT
# grep reads to the end (no -q): with pipefail, a writer cut off by its early exit fails the check.
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/pre fix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
libdir="$prefix/lib/$(gcc -print-multiarch)"

lib="$libdir/libVumoScreenCapture.so"
[ -f "$lib.6.28.0" ] && [ -L "$lib.6" ] && [ -L "$lib" ] || fail "library and its links: $(ls "$libdir")"
readelf -d "$lib.6.28.0" | grep 'SONAME.*\[libVumoScreenCapture.so.6\]' >/dev/null || fail "SONAME"
for header in vumo_screencapture.h vumo_screencapture_types.h vumo_pixel_buffer.h VumoScreenCapture.h; do
  [ -f "$prefix/include/vumo/$header" ] || fail "header $header"
done

# Installed programs find only their own libraries: no path of the build tree is left in them.
contents="$prefix/lib/TamoVideoConference/TamoVideoConference.app/Contents"
for sub in MacOS Upgrade Frameworks Record Report Resources; do
  [ -d "$contents/$sub" ] || fail "the bundle lacks Contents/$sub"
done
for program in Upgrade/TamoVideoConferenceUpgrade Upgrade/vumo-open MacOS/TamoVideoConference; do
  runpath="$(readelf -d "$contents/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
  [ "$runpath" = '$ORIGIN/../Frameworks' ] || fail "$program RUNPATH is '$runpath'"
done
ldd "$contents/Upgrade/TamoVideoConferenceUpgrade" | grep -F "$contents/Upgrade/../Frameworks/libVumoAppDCOSX.so" >/dev/null ||
  fail "the updater does not load the bundle's data-center library"
while IFS= read -r -d '' elf; do
  ! readelf -d "$elf" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -F "$build" >/dev/null || fail "$elf keeps a build-tree RUNPATH"
done < <(find "$prefix" -type f -print0)

# The example host, built against the prefix through pkg-config and through CMake.
cp -r "$source/examples/capture_host" "$work/host"
PKG_CONFIG_PATH="$libdir/pkgconfig" make -s -C "$work/host" capture_host
cmake -S "$work/host" -B "$work/host-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/host-cmake" >/dev/null
for host in "$work/host/capture_host" "$work/host-cmake/capture_host"; do
  readelf -d "$host" | grep 'NEEDED.*\[libVumoScreenCapture.so.6\]' >/dev/null || fail "$host does not need the SONAME"
done

export LD_LIBRARY_PATH="$libdir"
mkdir -p "$work/frames"
if env -u DISPLAY "$work/host/capture_host" "$work/frames" 2>"$work/nodisplay.err"; then
  fail "the host succeeded without a display"
fi
grep -q "no screen to capture" "$work/nodisplay.err" || fail "no clear message without a display: $(cat "$work/nodisplay.err")"

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(cat "$work/display")" "$work/host-cmake/capture_host" "$work/frames" 2 >"$work/run.log" ||
  fail "host run: $(cat "$work/run.log")"
# A PNG's size stands in its header: width and height, big-endian, from byte 16.
size="$(od -An -tu1 -j16 -N8 "$work/frames/screen-1.png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
[ "$size" = "640x480" ] || fail "screen frame is '$size'"

# A plain desktop: a window manager and an old X client that sets no _NET_WM_PID. The host lists it first
# and captures it.
export DISPLAY=":$(cat "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
# Managed: listed by the window manager, on a desktop, and mapped in its frame.
managed() {
  local id
  id="$(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')"
  [ -n "$id" ] && xprop -id "$id" _NET_WM_DESKTOP 2>/dev/null | grep -q "= " &&
    xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"
}
# openbox may miss a window mapped right after it starts: start the client again until it is managed.
for _ in 1 2 3 4 5; do
  xmessage -geometry 300x100+100+100 "an old X client" &
  client_pid=$!
  for _ in $(seq 1 30); do managed && break; sleep 0.1; done
  managed && break
  kill "$client_pid"; wait "$client_pid" 2>/dev/null || true; client_pid=""
done
managed || fail "openbox did not manage the client"
rm -f "$work/frames"/*
"$work/host/capture_host" "$work/frames" 2 >"$work/desktop.log" 2>&1 || fail "host run on a desktop: $(cat "$work/desktop.log")"
grep -q "^window [0-9]*: xmessage" "$work/desktop.log" || fail "the client is not listed: $(cat "$work/desktop.log"; xprop -root _NET_CLIENT_LIST)"
[ -f "$work/frames/window-1.png" ] || fail "no window frames: $(cat "$work/desktop.log")"
echo "installed, linked and ran from '$prefix'"
