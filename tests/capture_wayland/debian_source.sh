# Sourced by the build scripts of this folder: fetches a Debian source package from Debian's registry
# through a private apt configuration, leaving the system's apt sources and lists as they are.
#   fetch_debian_source WORK PACKAGE=VERSION   unpacks it in WORK; exits with the reason when it cannot

fail() {
  echo "$*" >&2
  exit 1
}

fetch_debian_source() {
  local work="$1" package="$2"
  mkdir -p "$work/lists/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
    "http://deb.debian.org/debian bookworm main" >"$work/sources.list"
  local apt_options=(-q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=-
    -o "Dir::State::Lists=$work/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
    -o Acquire::Retries=2 -o Acquire::http::Timeout=30 -o APT::Sandbox::User="$(id -un)")
  (cd "$work" && apt-get "${apt_options[@]}" update && apt-get "${apt_options[@]}" source "$package") \
    >"$work/fetch.log" 2>&1 ||
    fail "the source of ${package/=/ } could not be fetched: $(tail -1 "$work/fetch.log")"
}
