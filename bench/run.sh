#!/usr/bin/env bash
# Builds the benchmarks in Release (build-release/), runs each with its anchor in the same run (every
# benchmark alternates its sides itself and reports medians), then prints one table of ratios against
# their goals and writes it to out/bench/results.md. --quick: fewer and smaller runs.
# usage: bench/run.sh [--quick]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$VUMO_ROOT"
QUICK=0
[ "${1:-}" = "--quick" ] && QUICK=1
BUILD="$VUMO_ROOT/build-release"
OUT="$VUMO_ROOT/out/bench"
rm -rf "$OUT"
mkdir -p "$OUT/raw"
START=$SECONDS

# name | anchor program | binary (under build-release; a script under bench/ runs with build-release as its
# first argument) | quick arguments | full arguments
BENCHES=(
  "capture_fps|ffmpeg|bench/capture_fps/capture_fps_bench|--seconds 1 --repeat 3|"
  "window_capture_fps|ffmpeg|bench/window_capture_fps/window_capture_fps_bench|--seconds 1 --repeat 3|"
  "capture_platform|-|bench/capture_platform/capture_platform_bench|--benchmark_min_time=0.2 --benchmark_repetitions=3|--benchmark_repetitions=5"
  "capture_log|-|bench/capture_log/capture_log_bench|--messages 100000 --repeat 3 --extra 0,500,8192|"
  "download|curl|bench/download/bench_download|--runs 3 --sizes-mib 256|"
  "md5|md5sum|bench/md5/bench_md5|--runs 3 --size-mib 512|"
  "increment|unzip|bench/increment/bench_increment|--runs 3|"
  "updater_startup|-|bench/updater_startup/bench_updater_startup|9|"
  "thumbnails|-|bench/thumbnails/thumbnail_bench|--benchmark_min_time=0.2 --benchmark_repetitions=3|--benchmark_repetitions=5"
  "window_tracking|-|bench/window_tracking/window_tracking_bench|300|"
  "setter_flood|-|bench/setter_flood/setter_flood_bench|1|5"
  "capture_wayland|gst-launch-1.0|bench/capture_wayland/wayland_capture_bench.sh|1 3|5 5"
)

echo "=== building the benchmarks in Release (build-release/)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$OUT/configure.log"
targets=() names=" "
for entry in "${BENCHES[@]}"; do
  IFS='|' read -r name _ binary _ _ <<<"$entry"
  names+="$name "
  case "$binary" in *.sh) targets+=(vumo-capture) ;; *) targets+=("$(basename "$binary")") ;; esac
done
for folder in bench/*/CMakeLists.txt; do
  name="$(basename "$(dirname "$folder")")"
  case "$names" in *" $name "*) ;; *) echo "bench/run.sh: bench/$name is not in its list yet" >"$OUT/raw/$name.unlisted" ;; esac
done
vumo_build_progress "$BUILD" --target "${targets[@]}"

for entry in "${BENCHES[@]}"; do
  IFS='|' read -r name anchor binary quick full <<<"$entry"
  args="$full"
  [ "$QUICK" = 1 ] && args="$quick"
  if [ "$anchor" != "-" ] && ! command -v "$anchor" >/dev/null; then
    echo "=== $name: anchor missing ($anchor)"
    echo "$anchor" >"$OUT/raw/$name.missing"
    continue
  fi
  echo "=== $name ($((SECONDS - START)) s so far)"
  # shellcheck disable=SC2086  # the arguments are words
  set +e
  case "$binary" in
    *.sh) bash "$VUMO_ROOT/$binary" "$BUILD" $args 2>&1 | tee "$OUT/raw/$name.txt"; status="${PIPESTATUS[0]}" ;;
    *) "$BUILD/$binary" $args 2>&1 | tee "$OUT/raw/$name.txt"; status="${PIPESTATUS[0]}" ;;
  esac
  set -e
  # Most benchmarks end with 1 when a goal is missed; the table says which.
  [ "$status" = 0 ] || echo "bench/run.sh: $name exited with status $status"
done

python3 "$VUMO_ROOT/bench/table/build_table.py" "$OUT/raw" "$OUT/results.md"
echo
cat "$OUT/results.md"
echo
echo "$((SECONDS - START)) s in all; raw output in out/bench/raw/, the table in out/bench/results.md"
