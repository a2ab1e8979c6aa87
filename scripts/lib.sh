# Shared helpers of the scripts (sourced).
VUMO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VUMO_JOBS="${VUMO_JOBS:-$(nproc)}"

# vumo_configure_build <build-dir> [cmake args...]: configure (once) and build everything.
vumo_configure_build() {
  local dir="$1"; shift
  cmake -S "$VUMO_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$VUMO_JOBS"
}

# vumo_build_progress <build-dir> [cmake --build args...]: build, ninja's progress kept on one line.
vumo_build_progress() {
  local dir="$1"; shift
  cmake --build "$dir" -j "$VUMO_JOBS" "$@" | awk '
    /^\[[0-9]+\/[0-9]+\]/ { printf "\r  %-96.96s", $0; open = 1; fflush(); next }
    { if (open) printf "\n"; open = 0; print; fflush() }
    END { if (open) printf "\n" }'
}

# vumo_demo_note <demo-out> <kind> <path under demo-out> <text>: a line for the demo's summary page;
# kinds: section (a folder's heading), picture, rate (a vumo-capture run's output). See scripts/demo_page/.
vumo_demo_note() {
  printf '%s\t%s\t%s\n' "$2" "$3" "$4" >>"$1/page.tsv"
}

vumo_sanitizer_env() {
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$VUMO_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$VUMO_ROOT/tests/sanitizers/ubsan.supp"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$VUMO_ROOT/tests/sanitizers/tsan.supp"
}

# vumo_start_x_session <out-dir>: a private X server (free display number) with openbox; exports DISPLAY.
vumo_start_x_session() {
  local out="$1" fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" 2>"$out/xvfb.log" &
  VUMO_XVFB_PID=$!
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
  openbox >"$out/openbox.log" 2>&1 &
  VUMO_WM_PID=$!
  for _ in $(seq 1 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  echo "openbox did not start on $DISPLAY" >&2
  return 1
}

vumo_stop_x_session() {
  [ -n "${VUMO_WM_PID:-}" ] && kill "$VUMO_WM_PID" 2>/dev/null || true
  [ -n "${VUMO_XVFB_PID:-}" ] && kill "$VUMO_XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
}

# vumo_start_http <root-dir> <log-file>: the local test server; sets VUMO_HTTP_PORT.
vumo_start_http() {
  local root="$1" log="$2" portfile
  portfile="$(mktemp)"
  python3 "$VUMO_ROOT/tests/fixtures/http_server.py" --root "$root" --port 0 --log "$log" >"$portfile" &
  VUMO_HTTP_PID=$!
  for _ in $(seq 1 100); do
    grep -q '^PORT ' "$portfile" && break
    sleep 0.1
  done
  VUMO_HTTP_PORT="$(sed -n 's/^PORT //p' "$portfile")"
  rm -f "$portfile"
  [ -n "$VUMO_HTTP_PORT" ]
}

vumo_stop_http() {
  [ -n "${VUMO_HTTP_PID:-}" ] && kill "$VUMO_HTTP_PID" 2>/dev/null || true
}
