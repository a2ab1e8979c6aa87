#!/usr/bin/env bash
# Builds Debian's xdg-desktop-portal-wlr 0.7.0 into CACHE/xdg-desktop-portal-wlr, once, with one
# condition removed: 0.7.0 refuses to start a stream unless the compositor also offers a DMA-BUF format,
# which a headless sway without a DRM device never does (0.8 dropped the condition).
#   build_wlr_portal.sh CACHE
# The source comes from Debian's registry through a private apt configuration; the system's apt
# sources and lists stay as they are. Exits non-zero with the reason on its last stderr line.
set -euo pipefail

cache="$(realpath -m "$1")"
portal="$cache/xdg-desktop-portal-wlr"
[ -x "$portal" ] && exit 0

HERE="$(dirname "$(realpath "$0")")"
# shellcheck source=debian_source.sh
. "$HERE/debian_source.sh"
for tool in apt-get dpkg-source meson ninja; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

mkdir -p "$cache"
work="$(mktemp -d "$cache/build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fetch_debian_source "$work" xdg-desktop-portal-wlr=0.7.0-1

# "shm format invalid || (screencast_version >= 3 && dmabuf format invalid)" keeps its first part.
source_dir="$work/xdg-desktop-portal-wlr-0.7.0"
screencast="$source_dir/src/screencast/screencast.c"
first='screencopy_frame_info\[WL_SHM\]\.format == DRM_FORMAT_INVALID ||$'
rest=' ||\n[^\n]*screencast_version >= 3 &&\n[^\n]*DMABUF\]\.format == DRM_FORMAT_INVALID))'
sed -i -e "/$first/{N;N;s/$rest/)/}" "$screencast"
grep -q "screencast_version >= 3" "$screencast" && fail "the DMA-BUF condition of xdg-desktop-portal-wlr was not found"

(meson setup --buildtype=release -Dsd-bus-provider=libsystemd -Dsystemd=disabled -Dman-pages=disabled \
  "$work/build" "$source_dir" && ninja -C "$work/build" -j3) >"$work/build.log" 2>&1 ||
  fail "xdg-desktop-portal-wlr did not build: $(grep -m1 -i error "$work/build.log" || tail -1 "$work/build.log")"
mv "$work/build/xdg-desktop-portal-wlr" "$portal.part"
mv "$portal.part" "$portal"
