#!/usr/bin/env bash
# deb_test.sh BUILD_DIR: the Debian packages build, install and remove cleanly.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
packages=(libvumoscreencapture6 libvumoscreencapture-dev tamovideoconference)
cleanup() { dpkg_waiting -r "${packages[@]}" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# dpkg refuses at once while apt or another dpkg holds its lock; wait for it rather than fail.
dpkg_waiting() {
  local log="$work/dpkg.log"
  for _ in $(seq 1 150); do
    dpkg "$@" >"$log" 2>&1 && return 0
    grep -q "lock" "$log" || { cat "$log"; return 1; }
    sleep 2
  done
  cat "$log"
  return 1
}
[ "$(id -u)" -eq 0 ] || { echo "skipped: dpkg -i needs root"; exit 0; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log") ||
  fail "cpack: $(tail -20 "$work/cpack.log")"
debs=("$work"/out/*.deb)
[ "${#debs[@]}" -eq 3 ] || fail "packages: ${debs[*]}"

for deb in "${debs[@]}"; do
  depends="$(dpkg-deb -f "$deb" Depends)"
  case "$(dpkg-deb -f "$deb" Package)" in
    libvumoscreencapture6) grep -q libc6 <<<"$depends" && grep -q libpixman <<<"$depends" || fail "library depends: $depends" ;;
    tamovideoconference) grep -q libqt5widgets5 <<<"$depends" || fail "bundle depends: $depends" ;;
  esac
done

dpkg_waiting -i "${debs[@]}" >"$work/install.log" 2>&1 || fail "dpkg -i: $(cat "$work/install.log")"
[ -f /usr/lib/libVumoScreenCapture.so.6 ] && [ -f /usr/include/vumo/vumo_screencapture.h ] || fail "installed files"
pkg-config --exists vumoscreencapture || fail "pkg-config does not find the installed library"
updater=/usr/lib/TamoVideoConference/TamoVideoConference.app/Contents/Upgrade/TamoVideoConferenceUpgrade
! ldd "$updater" | grep "not found" || fail "the installed updater misses libraries"
dpkg_waiting -r "${packages[@]}" >"$work/remove.log" 2>&1 || fail "dpkg -r: $(cat "$work/remove.log")"
[ ! -e /usr/lib/libVumoScreenCapture.so.6 ] && [ ! -e /usr/lib/TamoVideoConference ] || fail "files left after dpkg -r"
echo "built, installed and removed: ${debs[*]##*/}"
