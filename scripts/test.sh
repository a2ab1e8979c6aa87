#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite.
#   ./scripts/test.sh              plain build (build/)
#   ./scripts/test.sh --sanitize   AddressSanitizer + UBSan (build-asan/), then the threaded
#                                  suites under ThreadSanitizer (build-tsan/)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$VUMO_ROOT"
./scripts/deps.sh test wayland

run_ctest() {
  local dir="$1"; shift
  ctest --test-dir "$dir" --output-on-failure -j "$VUMO_JOBS" "$@"
}

# Lines changed since scripts/format-base must be in their folder's style. A shallow clone may not hold
# that commit; then there is nothing to compare with and the check says so.
format_check_since_base() {
  local base
  base="$(cat scripts/format-base)"
  if git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
    ./scripts/format-check.sh "$base"
  else
    echo "format check skipped: this clone does not hold $base (scripts/format-base)"
  fi
}

case "${1:-}" in
  "")
    format_check_since_base
    vumo_configure_build build -DVUMO_CHECKS=ON
    run_ctest build
    ;;
  --sanitize)
    vumo_sanitizer_env
    vumo_configure_build build-asan -DVUMO_SANITIZE=address,undefined -DVUMO_BENCH=OFF -DVUMO_CHECKS=ON
    run_ctest build-asan -LE no-asan
    vumo_configure_build build-tsan -DVUMO_SANITIZE=thread -DVUMO_BENCH=OFF -DVUMO_CHECKS=ON
    run_ctest build-tsan -L threaded
    ;;
  *)
    echo "usage: $0 [--sanitize]" >&2
    exit 2
    ;;
esac
