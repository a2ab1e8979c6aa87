#!/usr/bin/env bash
# build_debs.sh BUILD_DIR OUT_DIR: the Debian packages of a configured and built tree, one per install
# component, each with its debug symbols in a -dbgsym package of its own.
set -euo pipefail
build="$(realpath "$1")"
out="$(realpath -m "$2")"
here="$(dirname "$(realpath "$0")")"
# shellcheck source=/dev/null
source "$build/packaging.env"
arch="$(dpkg --print-architecture)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
fail() { echo "build_debs: $*" >&2; exit 1; }

library_package="libvumoscreencapture$soversion"
package_of() {
  case "$1" in
    capture) echo "$library_package" ;;
    capture-dev) echo libvumoscreencapture-dev ;;
    tools) echo vumoscreencapture-tools ;;
    bundle) echo tamovideoconference ;;
  esac
}

# control_fields COMPONENT: the fields that differ between the packages, the description last.
control_fields() {
  case "$1" in
    capture) cat <<EOF
Section: libs
Multi-Arch: same
Description: screen and window capture library with a C interface
 VumoScreenCapture captures screens, rectangles of them and windows on X11,
 and screens on Wayland through the desktop's screen-sharing portal. It
 delivers frames at a chosen rate, scaled and with or without the cursor,
 and lists windows with their pictures and icons.
 .
 This package holds the shared library.
EOF
      ;;
    capture-dev) cat <<EOF
Section: libdevel
Multi-Arch: same
Description: screen and window capture library with a C interface (development files)
 VumoScreenCapture captures screens, rectangles of them and windows on X11,
 and screens on Wayland through the desktop's screen-sharing portal.
 .
 This package holds the headers, the pkg-config file and the CMake package
 to build programs against the library.
EOF
      ;;
    tools) cat <<EOF
Section: graphics
Description: command-line tools of the VumoScreenCapture library
 vumo-capture lists the screens and windows the library can capture,
 captures frames into PNG files or a raw stream for ffmpeg, takes single
 screenshots and writes window thumbnails. vumo-logcat prints the library's
 scrambled log files as plain text.
EOF
      ;;
    bundle) cat <<EOF
Section: net
Description: desktop video-conferencing client with its updater
 TamoVideoConference is installed as one application bundle with its own
 programs and libraries. This package is updated by the package manager:
 the client's own updater is not started for a bundle installed from it.
EOF
      ;;
  esac
}

# Dependencies the linker cannot see: programs the bundle's updater starts, and the library the
# client uses, which the bundle does not carry again.
extra_depends() {
  case "$1" in
    capture-dev) echo "$library_package (= $version)" ;;
    bundle) echo "$library_package (= $version), psmisc, xdg-utils, pkexec" ;;
  esac
}

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

# split_debug ROOT DEBUG_ROOT: strip every ELF file of ROOT, its debug symbols kept under DEBUG_ROOT by
# build id, as debuggers look them up. Prints the build ids.
split_debug() {
  local root="$1" debug_root="$2" file id
  while IFS= read -r -d '' file; do
    is_elf "$file" || continue
    id="$(readelf -n "$file" | sed -n 's/^ *Build ID: //p')"
    [ -n "$id" ] || fail "$file has no build id"
    mkdir -p "$debug_root/usr/lib/debug/.build-id/${id:0:2}"
    objcopy --only-keep-debug --compress-debug-sections "$file" "$debug_root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
    chmod 0644 "$debug_root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
    case "$file" in
      *.so|*.so.*) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file" ;;
      *) strip --remove-section=.comment --remove-section=.note "$file" ;;
    esac
    objcopy --add-gnu-debuglink="$debug_root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" "$file"
    echo "$id"
  done < <(find "$root" -type f -print0 | sort -z)
}

# docs ROOT PACKAGE: the copyright file and the compressed changelog every package carries.
docs() {
  local doc="$1/usr/share/doc/$2"
  mkdir -p "$doc"
  cp "$here/copyright" "$doc/copyright"
  sed "s/@VERSION@/$version/" "$here/changelog" | gzip -9n >"$doc/changelog.gz"
}

# finish_package ROOT PACKAGE FIELDS DEPENDS: control file, checksums and the .deb.
finish_package() {
  local root="$1" package="$2" fields="$3" depends="$4"
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -exec chmod go-w {} +
  mkdir -p "$root/DEBIAN"
  (cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0r md5sum) \
    >"$root/DEBIAN/md5sums"
  [ -s "$root/DEBIAN/md5sums" ] || rm "$root/DEBIAN/md5sums"
  {
    echo "Package: $package"
    echo "Source: vumo"
    echo "Version: $version"
    echo "Architecture: $arch"
    echo "Maintainer: Vumo maintainers <maintainers@vumo.example>"
    echo "Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)"
    [ -z "$depends" ] || echo "Depends: $depends"
    echo "Priority: optional"
    echo "Homepage: https://www.tamovideo.example"
    echo "$fields"
  } >"$root/DEBIAN/control"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${package}_${version}_${arch}.deb" >/dev/null
}

# The library's own package first: the others' dependencies on it are read from its symbols.
mkdir -p "$work/debian"
: >"$work/debian/control"
for component in $components; do
  package="$(package_of "$component")"
  root="$work/debian/$package"
  DESTDIR="$root" cmake --install "$build" --component "$component" --prefix /usr >/dev/null
  [ -d "$root/usr" ] || fail "component $component installs nothing"
  # Manual pages are read compressed; shared libraries are not programs.
  find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} + 2>/dev/null || true
  find "$root" -type f -name '*.so*' -exec chmod 0644 {} +
  find "$root" -depth -type d -empty -delete

  if [ "$component" = bundle ]; then
    # The client then leaves updates to dpkg instead of starting its own updater.
    echo dpkg >"$root/usr/lib/$app/$app.app/Contents/Resources/package-manager"
  fi
  ids="$(split_debug "$root" "$work/dbgsym/$package" | tr '\n' ' ')"
  docs "$root" "$package"
  if [ "$component" = capture ]; then
    mkdir -p "$root/DEBIAN"
    library="libVumoScreenCapture.so.$soversion"
    echo "libVumoScreenCapture $soversion $package (>= $version)" >"$root/DEBIAN/shlibs"
    {
      echo "$library $package #MINVER#"
      echo "* Build-Depends-Package: libvumoscreencapture-dev"
      nm -D --defined-only "$root/usr/$libdir/$library" | awk '$2 ~ /^[TDBRVWiu]$/ { print " " $3 "@Base '"$version"'" }' |
        sort
    } >"$root/DEBIAN/symbols"
    echo "activate-noawait ldconfig" >"$root/DEBIAN/triggers"
    chmod 0644 "$root/DEBIAN/"*
  fi

  # What the programs link, from the packages on this system and the library's package above.
  shlib_depends=""
  mapfile -t elves < <(find "$root" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF && echo "$1"' _ {} \;)
  if [ "${#elves[@]}" -gt 0 ]; then
    shlib_depends="$(cd "$work" && dpkg-shlibdeps -O -l"$work/debian/$library_package/usr/$libdir" \
      -T/dev/null "${elves[@]}" 2>"$work/shlibdeps.err" | sed -n 's/^shlibs:Depends=//p')" ||
      fail "dpkg-shlibdeps for $package: $(cat "$work/shlibdeps.err")"
  fi
  depends="$(printf '%s\n' "$shlib_depends" "$(extra_depends "$component")" | grep -v '^$' | paste -sd, | sed 's/,/, /g')"
  finish_package "$root" "$package" "$(control_fields "$component")" "$depends"

  if [ -n "$ids" ]; then
    debug_root="$work/dbgsym/$package"
    docs_dir="$debug_root/usr/share/doc"
    mkdir -p "$docs_dir"
    ln -s "$package" "$docs_dir/$package-dbgsym"
    finish_package "$debug_root" "$package-dbgsym" "Section: debug
Auto-Built-Package: debug-symbols
Build-Ids: ${ids% }
Description: debug symbols for $package" "$package (= $version)"
  fi
done
ls "$out"
