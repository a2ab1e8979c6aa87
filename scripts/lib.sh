# Shared helpers of the scripts (sourced).
VUMO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VUMO_JOBS="$(nproc)"

# vumo_configure_build <build-dir> [cmake args...]: configure (once) and build everything.
vumo_configure_build() {
  local dir="$1"; shift
  cmake -S "$VUMO_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$VUMO_JOBS"
}

vumo_sanitizer_env() {
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$VUMO_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$VUMO_ROOT/tests/sanitizers/ubsan.supp"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$VUMO_ROOT/tests/sanitizers/tsan.supp"
}
