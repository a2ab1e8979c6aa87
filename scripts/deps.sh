#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the demo need.
# Idempotent: installs only what is missing, runs apt-get update at most once.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git
  qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libquazip1-qt5-dev libspdlog-dev libfmt-dev libcurl4-openssl-dev
  libpixman-1-dev libpng-dev zlib1g-dev librsvg2-dev
  libxcb1-dev libxcb-shm0-dev libxcb-composite0-dev libxcb-xfixes0-dev libxcb-randr0-dev libxcb-render0-dev
  libxcb-damage0-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-image0-dev libxcb-util-dev libxcb-xinput-dev
  # Wayland capture: PipeWire streams, the portal over GDBus
  libpipewire-0.3-dev libglib2.0-dev
  # tests
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb openbox x11-utils x11-xserver-utils xdotool psmisc python3 procps util-linux e2fsprogs
  fonts-dejavu-core fonts-noto-cjk ca-certificates openssl
  pipewire pipewire-bin wireplumber dbus-daemon python3-dbus python3-gi
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-pipewire
  # the headless Wayland desktop of capture_wayland_sway_test, and the build of its patched wlr portal
  sway foot xdg-desktop-portal xdg-desktop-portal-wlr libglib2.0-bin dpkg-dev xz-utils
  meson scdoc wayland-protocols libwayland-dev libinih-dev libgbm-dev libdrm-dev libsystemd-dev
  # benchmarks
  ffmpeg libswscale-dev unzip curl
)

missing=()
for p in "${PACKAGES[@]}"; do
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
