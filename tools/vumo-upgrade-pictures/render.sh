#!/bin/sh
# render.sh BUILD_DIR OUTPUT_FOLDER [LANGUAGE ...]
# Runs vumo-upgrade-pictures on a private X server (Xvfb, display chosen by the server).
set -eu
build=$1
shift
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$fifo"' EXIT INT TERM
read -r display <"$fifo"
DISPLAY=":$display" "$build/tools/vumo-upgrade-pictures/vumo-upgrade-pictures" "$@"
