#!/bin/bash
# CPU per delivered 1280x720 frame at 30 fps: vumo-capture on the Wayland backend against two
# gst-launch-1.0 pipelines on the same portal stream, in turn: `pipewiresrc ! fakesink`, which reads no
# pixel, and the fair anchor `pipewiresrc ! videoconvert ! video/x-raw,format=BGRA ! fakesink`, which
# turns every pixel into the frames we deliver.
# Usage: wayland_capture_bench.sh [BUILD_DIR] [SECONDS] [ROUNDS]
# The session (bus, PipeWire, WirePlumber, a videotestsrc producer, the test portal) is the tests' own.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
SECONDS_PER_RUN=${2:-5}
ROUNDS=${3:-5}
FRAMES=$((30 * SECONDS_PER_RUN))

coproc SESSION { /usr/bin/python3 "$ROOT/tests/capture_wayland/wayland_test_session.py" 1280 720 30; }
NODE=0
while read -r -t 40 line <&"${SESSION[0]}"; do
  case "$line" in
    export*) eval "$line" ;;
    NODE*) NODE=${line#NODE } ;;
    SKIP*) echo "skipped: ${line#SKIP }"; exit 0 ;;
    READY) break ;;
    *) echo "the session did not start: $line"; exit 1 ;;
  esac
done
export VUMO_CAPTURE_STATE_DIR=$XDG_RUNTIME_DIR/state
unset DISPLAY

# A fresh producer for every consumer: pipewiresink stops serving new consumers after a few.
fresh_producer() {
  echo "producer stop" >&"${SESSION[1]}"; read -r -t 20 _ <&"${SESSION[0]}"
  echo "producer start 0xff2060a0" >&"${SESSION[1]}"; read -r -t 20 line <&"${SESSION[0]}"; NODE=${line#NODE }
}
# CPU seconds (user + system) of one command.
cpu_of() {
  local TIMEFORMAT='%U %S'
  { time "$@" >/tmp/vumo-wayland-bench.$$ 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}

per_frame() { awk -v c="$1" -v f="$2" 'BEGIN { printf "%.3f", (f > 0 ? c * 1000 / f : 0) }'; }
ours=() gst=() convert=()
for _ in $(seq "$ROUNDS"); do
  fresh_producer
  cpu=$(cpu_of timeout 60 gst-launch-1.0 -q pipewiresrc path="$NODE" num-buffers="$FRAMES" ! fakesink)
  gst+=("$(per_frame "$cpu" "$FRAMES")")
  fresh_producer
  cpu=$(cpu_of timeout 60 gst-launch-1.0 -q pipewiresrc path="$NODE" num-buffers="$FRAMES" ! videoconvert ! \
        video/x-raw,format=BGRA ! fakesink)
  convert+=("$(per_frame "$cpu" "$FRAMES")")
  fresh_producer
  cpu=$(cpu_of timeout 60 env VUMO_CAPTURE_BACKEND=wayland "$BUILD/tools/vumo-capture/vumo-capture" capture --fps 30 \
        --seconds "$SECONDS_PER_RUN" --json)
  frames=$(grep -o '"frames": *[0-9]*' /tmp/vumo-wayland-bench.$$ | grep -o '[0-9]*$')
  ours+=("$(per_frame "$cpu" "${frames:-0}")")
  echo "gst fakesink ${gst[-1]} ms, gst videoconvert ${convert[-1]} ms, vumo-capture ${ours[-1]} ms CPU per frame" \
       "(${frames:-0} frames)"
done
rm -f /tmp/vumo-wayland-bench.$$
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
m_ours=$(median "${ours[@]}") m_gst=$(median "${gst[@]}") m_convert=$(median "${convert[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "median: vumo-capture $m_ours ms, gst-launch pipewiresrc ! fakesink $m_gst ms CPU per frame, ratio" \
     "$(ratio "$m_ours" "$m_gst")"
echo "median: vumo-capture $m_ours ms, gst-launch pipewiresrc ! videoconvert ! BGRA ! fakesink $m_convert ms" \
     "CPU per frame, ratio $(ratio "$m_ours" "$m_convert") (goal <= 1.0)"
exec {SESSION[1]}>&-
wait
