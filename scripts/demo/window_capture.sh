#!/usr/bin/env bash
# Demo stage: window capture on the demo's X session ($DISPLAY). Three test windows: a green one
# covered by a red one, and a yellow one that belongs to the green one's process; saves one frame each
# of the covered window, its process's windows (mode 5), the screen with the front window left out, a
# cropped window and a fit-scaled window into $1/window-capture/.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
DEMO_OUT="$1"
OUT="$1/window-capture"
BUILD="$(cd "$(dirname "$0")/../.." && pwd)/build"
CAPTURE="$BUILD/tools/vumo-capture/vumo-capture"
CLIENT="$BUILD/tests/fixtures/vumo-test-xclient"
mkdir -p "$OUT"
vumo_demo_note "$DEMO_OUT" section window-capture "Window capture: a green window covered by a red one, a yellow one of the green one's process"

start_client() {  # <title> <rgb> <geometry> [client options]; sets CLIENT_PID and CLIENT_XID
  local fifo="$OUT/.$1.in"
  rm -f "$fifo" && mkfifo "$fifo"
  "$CLIENT" --title "$1" --rgb "$2" --geometry "$3" "${@:4}" <"$fifo" >"$OUT/.$1.out" &
  CLIENT_PID=$!
  exec {keep}>"$fifo"  # holds the client's input open while it runs
  for _ in $(seq 1 100); do grep -q PAINTED "$OUT/.$1.out" 2>/dev/null && break; sleep 0.1; done
  CLIENT_XID=$(($(sed -n 's/^XID //p' "$OUT/.$1.out")))
}

start_client Covered 33cc44 640x400+200+150
BACK_PID=$CLIENT_PID BACK=$CLIENT_XID
start_client Front cc3322 500x300+500+350
FRONT_PID=$CLIENT_PID FRONT=$CLIENT_XID
# A second window of the covered window's process, as a program with two windows has.
start_client Sibling ddcc22 360x240+700+180 --pid "$BACK_PID"
SIBLING_PID=$CLIENT_PID
trap 'kill "$BACK_PID" "$FRONT_PID" "$SIBLING_PID" 2>/dev/null; wait 2>/dev/null || true' EXIT
sleep 0.5

frame() {  # <name> <line for the summary page> <vumo-capture arguments...>
  local name="$1"
  vumo_demo_note "$DEMO_OUT" picture "window-capture/$name.png" "$2"
  shift 2
  rm -rf "$OUT/.frames"
  "$CAPTURE" capture --frames 3 --png "$OUT/.frames" "$@" >/dev/null
  mv "$OUT/.frames/frame-000003.png" "$OUT/$name.png"
  echo "picture: $OUT/$name.png"
}

frame covered-window "The covered window alone (mode 1): all of it, though another covers it" --window "$BACK"
frame process-windows "The windows of the covered window's process over its area (mode 5): the yellow one on the green one, not the red one of another process" --window "$BACK" --mode 5
frame screen-without-front-window "The screen with the front window left out (exclusion)" --exclude "$FRONT"
frame cropped-window "A part of the covered window: its top-left 320 x 200 (crop)" --window "$BACK" --crop 0,0,320,200
frame screen-rectangle "A rectangle of the screen: 800 x 600 from (150, 100)" --rect 150,100,800,600
frame fit-scaled-window "The covered window scaled to fit 1280 x 720" --window "$BACK" --size 1280x720 --fit
rm -rf "$OUT/.frames" "$OUT"/.C* "$OUT"/.F* "$OUT"/.S*
