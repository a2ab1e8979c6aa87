#!/usr/bin/env bash
# deb_test.sh SOURCE_DIR BUILD_DIR: the Debian packages build, pass lintian, install and remove cleanly.
set -euo pipefail
source="$1" build="$2"
work="$(mktemp -d)"
packages=(libvumoscreencapture6 libvumoscreencapture-dev vumoscreencapture-tools tamovideoconference)
debug_packages=(libvumoscreencapture6-dbgsym vumoscreencapture-tools-dbgsym tamovideoconference-dbgsym)
cleanup() {
  dpkg_waiting -r "${debug_packages[@]}" "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# grep reads to the end (no -q): with pipefail, a writer cut off by its early exit fails the check.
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

bash "$source/packaging/build_debs.sh" "$build" "$work/out" >"$work/build.log" 2>&1 ||
  fail "build_debs: $(tail -20 "$work/build.log")"
debs=("$work"/out/*.deb)
[ "${#debs[@]}" -eq 7 ] || fail "packages: ${debs[*]##*/}"

# Every package (the -dev one has no program, so no debug symbols) without an error or a warning.
lintian --fail-on error,warning "${debs[@]}" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"

libdir="/usr/lib/$(gcc -print-multiarch)"
for deb in "${debs[@]}"; do
  depends="$(dpkg-deb -f "$deb" Depends)"
  contents="$(dpkg-deb -c "$deb")"
  case "$(dpkg-deb -f "$deb" Package)" in
    libvumoscreencapture6)
      grep -q libc6 <<<"$depends" && grep -q libpixman <<<"$depends" || fail "library depends: $depends"
      dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -x './triggers' >/dev/null || fail "no ldconfig trigger"
      ;;
    vumoscreencapture-tools)
      grep -q "libvumoscreencapture6 (>= 6" <<<"$depends" || fail "tools depends: $depends"
      grep -q "man1/vumo-capture.1.gz" <<<"$contents" || fail "no manual page: $contents"
      ;;
    tamovideoconference)
      for need in libqt5widgets5 psmisc xdg-utils pkexec "libvumoscreencapture6 (= "; do
        grep -qF "$need" <<<"$depends" || fail "bundle depends lack $need: $depends"
      done
      ! grep -q "libVumoScreenCapture" <<<"$contents" || fail "the bundle carries a copy of the library"
      ;;
  esac
done

[ "$(id -u)" -eq 0 ] || { echo "built and checked; not installed: dpkg -i needs root"; exit 0; }
dpkg_waiting -i "${debs[@]}" >"$work/install.log" 2>&1 || fail "dpkg -i: $(cat "$work/install.log")"
[ -f "$libdir/libVumoScreenCapture.so.6" ] && [ -f /usr/include/vumo/vumo_screencapture.h ] || fail "installed files"
ldconfig -p | grep "libVumoScreenCapture.so.6 " >/dev/null || fail "ldconfig does not know the library after the trigger"
pkg-config --exists vumoscreencapture || fail "pkg-config does not find the installed library"
vumo-capture --version | grep "^vumo-capture " >/dev/null || fail "the installed vumo-capture does not run"
updater=/usr/lib/TamoVideoConference/TamoVideoConference.app/Contents/Upgrade/TamoVideoConferenceUpgrade
! ldd "$updater" | grep "not found" || fail "the installed updater misses libraries"
contents=/usr/lib/TamoVideoConference/TamoVideoConference.app/Contents
[ "$(cat "$contents/Resources/version.txt")" = 1000 ] || fail "the installed bundle has no version"
# The package manager updates what it installed: the client starts no updater there.
if QT_QPA_PLATFORM=offscreen "$contents/MacOS/TamoVideoConference" --upgrade 2>"$work/client.err"; then
  fail "the packaged client started its updater"
fi
grep -q "updated by dpkg; the updater is not started" "$work/client.err" || fail "client: $(cat "$work/client.err")"
dpkg_waiting -r "${debug_packages[@]}" "${packages[@]}" >"$work/remove.log" 2>&1 ||
  fail "dpkg -r: $(cat "$work/remove.log")"
[ ! -e "$libdir/libVumoScreenCapture.so.6" ] && [ ! -e /usr/lib/TamoVideoConference ] || fail "files left after dpkg -r"
echo "built, checked with lintian, installed and removed: ${debs[*]##*/}"
