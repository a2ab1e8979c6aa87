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

case "${1:-}" in
  "")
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
