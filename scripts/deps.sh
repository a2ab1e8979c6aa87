#!/usr/bin/env bash
# Installs the Debian packages of the named sets (default: all of them).
#   library   build the capture library and its tools alone (-DVUMO_BUILD_UPDATER=OFF -DBUILD_TESTING=OFF)
#   build     build everything: the library, the updater and the client stand-ins
#   test      build and run the test suites and the benchmarks (scripts/test.sh)
#   wayland   the headless Wayland desktops of capture_wayland_sway_test (and the build of its patched
#             portal), capture_wayland_gnome_test and capture_wayland_kde_test
#   demo      run scripts/demo.sh
# Idempotent: installs only what is missing, runs apt-get update at most once.
set -euo pipefail

LIBRARY=(
  build-essential cmake ninja-build pkg-config git
  libspdlog-dev libfmt-dev libpixman-1-dev libpng-dev zlib1g-dev librsvg2-dev
  libxcb1-dev libxcb-shm0-dev libxcb-composite0-dev libxcb-xfixes0-dev libxcb-randr0-dev libxcb-render0-dev
  libxcb-damage0-dev libxcb-res0-dev libxcb-xinput-dev
  # Wayland capture: PipeWire streams, the portal over GDBus, the compositor's window list
  libpipewire-0.3-dev libglib2.0-dev libwayland-dev
)
UPDATER=(
  qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev libquazip1-qt5-dev libcurl4-openssl-dev
  # update signatures (Ed25519 through OpenSSL's EVP interface)
  libssl-dev
)
TEST=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # the test clients of tests/fixtures
  libxcb-icccm4-dev
  xvfb openbox x11-utils x11-xserver-utils xdotool psmisc python3 procps util-linux e2fsprogs
  fonts-dejavu-core fonts-noto-cjk ca-certificates openssl
  pipewire pipewire-bin wireplumber dbus-daemon python3-dbus python3-gi
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-pipewire
  # the Debian packages' build and check; what the bundle's package depends on beyond its libraries
  dpkg-dev lintian xdg-utils pkexec
  # benchmarks
  ffmpeg libswscale-dev unzip curl
  # developers: scripts/format-check.sh
  clang-format
)
WAYLAND=(
  sway foot xdg-desktop-portal xdg-desktop-portal-wlr libglib2.0-bin dpkg-dev xz-utils
  meson scdoc wayland-protocols libinih-dev libgbm-dev libdrm-dev libsystemd-dev
  # the headless GNOME desktops of capture_wayland_gnome_test (gnome-shell for window sources)
  mutter gnome-shell xdg-desktop-portal-gnome python3-pyatspi
  # the headless KDE desktop of capture_wayland_kde_test (zenity: a window kwin can share)
  kwin-wayland xdg-desktop-portal-kde qtwayland5 zenity
)
DEMO=(
  xvfb openbox x11-utils xdotool psmisc python3 unzip ffmpeg curl fonts-dejavu-core
)

PACKAGES=()
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(library build test wayland demo)
for set in "${sets[@]}"; do
  case "$set" in
    library) PACKAGES+=("${LIBRARY[@]}") ;;
    build) PACKAGES+=("${LIBRARY[@]}" "${UPDATER[@]}") ;;
    test) PACKAGES+=("${LIBRARY[@]}" "${UPDATER[@]}" "${TEST[@]}") ;;
    wayland) PACKAGES+=("${WAYLAND[@]}") ;;
    demo) PACKAGES+=("${LIBRARY[@]}" "${UPDATER[@]}" "${DEMO[@]}") ;;
    *) echo "deps: unknown set '$set' (library, build, test, wayland, demo)" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${PACKAGES[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
APT_OPTS=(-y -q -o DPkg::Lock::Timeout=600 --no-install-recommends)
export DEBIAN_FRONTEND=noninteractive
echo "deps: installing ${missing[*]}"
$SUDO apt-get -q -o DPkg::Lock::Timeout=600 update
$SUDO apt-get install "${APT_OPTS[@]}" "${missing[@]}"
