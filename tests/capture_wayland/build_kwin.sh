#!/usr/bin/env bash
# Builds Debian's kwin (the version installed) into CACHE/lib/libkwin.so.5, once, with one change to its
# virtual backend (kwin_virtual_output_cast.patch): a screen cast of an output waits for the output's
# outputChange signal and reads the output's texture, and the virtual backend gives neither, so a
# monitor stream on it never delivers a buffer. The patch emits the signal with the frame's damage when
# a frame is presented and hands out the texture the frame was drawn into (marked as drawn bottom row
# first, so that the cast turns it upright). Loaded ahead of the system's by kwin_wayland, this library
# makes monitor capture on a headless kwin deliver frames.
#   build_kwin.sh [--install-build-deps] CACHE
# Needs kwin's build dependencies (about 130 packages), which --install-build-deps installs first from
# the fetched source; about 150 s on 4 idle cores. Exits non-zero with the reason on its last stderr line.
set -euo pipefail

install_build_deps=false
if [ "${1:-}" = --install-build-deps ]; then
  install_build_deps=true
  shift
fi
cache="$(realpath -m "$1")"
library="$cache/lib/libkwin.so.5"
[ -f "$library" ] && exit 0

HERE="$(dirname "$(realpath "$0")")"
# shellcheck source=debian_source.sh
. "$HERE/debian_source.sh"
for tool in apt-get dpkg-source dpkg-query cmake ninja patch; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
version="$(dpkg-query -W -f='${source:Version}' kwin-wayland 2>/dev/null)" || fail "kwin-wayland is not installed"

mkdir -p "$cache"
work="$(mktemp -d "$cache/build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fetch_debian_source "$work" "kwin=$version"
source_dir="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'kwin-*' | head -1)"
[ -n "$source_dir" ] || fail "the source of kwin $version has no kwin-* folder"
if $install_build_deps; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get build-dep -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "$source_dir" >"$work/deps.log" 2>&1 ||
    fail "kwin's build dependencies could not be installed: $(tail -1 "$work/deps.log")"
fi
patch -d "$source_dir" -p1 --forward --quiet <"$HERE/kwin_virtual_output_cast.patch" >"$work/patch.log" 2>&1 ||
  fail "kwin_virtual_output_cast.patch does not apply to kwin $version: $(tail -1 "$work/patch.log")"

cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  >"$work/configure.log" 2>&1 ||
  fail "kwin's build does not configure (--install-build-deps installs what it needs): $(grep -m1 -A2 'CMake Error' "$work/configure.log" | tail -1)"
ninja -C "$work/build" -j "${VUMO_JOBS:-4}" kwin >"$work/build.log" 2>&1 ||
  fail "kwin did not build: $(grep -m1 -i 'error' "$work/build.log" || tail -1 "$work/build.log")"
mkdir -p "$cache/lib"
built="$(find "$work/build" -name libkwin.so.5 | head -1)"
[ -n "$built" ] || fail "kwin's build made no libkwin.so.5"
cp -L "$built" "$library.part"
mv "$library.part" "$library"
