#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1" source="$2"
work="$(mktemp -d)"
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid"; rm -rf "$work"' EXIT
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
echo "installed, linked and ran from '$prefix'"
