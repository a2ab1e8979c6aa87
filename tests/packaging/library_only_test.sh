#!/usr/bin/env bash
# library_only_test.sh SOURCE_DIR: the capture library, its tools and its install build on a host that
# has none of the updater's or the tests' dependencies (Qt, QuaZip, curl, GTest, Google Benchmark).
set -euo pipefail
source="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

hidden=()
for package in Qt5 Qt5Core Qt5Gui Qt5Widgets Qt5Test QuaZip-Qt5 CURL GTest benchmark; do
  hidden+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
done
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVUMO_BUILD_UPDATER=OFF -DBUILD_TESTING=OFF "${hidden[@]}" >"$work/configure.log" 2>&1 ||
  fail "configure: $(tail -20 "$work/configure.log")"
! grep -qi "qt5\|gtest\|benchmark" "$work/build/build.ninja" || fail "the build still uses Qt, GTest or Benchmark"

cmake --build "$work/build" -j "${VUMO_JOBS:-2}" >"$work/build.log" 2>&1 || fail "build: $(tail -20 "$work/build.log")"
cmake --install "$work/build" --prefix "$work/prefix" >"$work/install.log" || fail "install"
libdir="lib/$(gcc -print-multiarch)"
for file in "$libdir/libVumoScreenCapture.so.6" include/vumo/vumo_screencapture.h "$libdir/pkgconfig/vumoscreencapture.pc" \
    bin/vumo-capture bin/vumo-logcat share/man/man1/vumo-capture.1 share/bash-completion/completions/vumo-logcat; do
  [ -e "$work/prefix/$file" ] || fail "not installed: $file (installed: $(cd "$work/prefix" && find . -type f))"
done
[ ! -e "$work/prefix/lib/TamoVideoConference" ] || fail "the library alone installs a client bundle"
# The tool works without Qt; only its contact sheet needs it, and says so.
export LD_LIBRARY_PATH="$work/prefix/$libdir"
"$work/prefix/bin/vumo-capture" --version >/dev/null || fail "vumo-capture --version"
if "$work/prefix/bin/vumo-capture" thumbnails --png "$work/sheet" 2>"$work/sheet.err"; then
  fail "thumbnails succeeded without Qt"
fi
grep -q "no Qt" "$work/sheet.err" || fail "thumbnails without Qt: $(cat "$work/sheet.err")"
echo "configured, built and installed the library alone"
