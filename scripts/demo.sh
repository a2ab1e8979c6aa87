#!/usr/bin/env bash
# Runs the main job on a private X session: the stand-in client, installed as a copy of the built
# bundle, is running; the client's updater starts with the client's command line, closes the client,
# asks a local update service, downloads with progress the 1001 update vumo-release made from two real
# bundles, installs it and starts the client again, which shows 1001; then a second run against an
# up-to-date answer shows the "newest version" message, which is confirmed. Each run ends as a person would end it: the message
# confirmed or the window closed, by keys on the real window. Then the stages under scripts/demo/ and
# the capture library. Logs, pictures and frames go to out/demo/, with a summary page out/demo/index.html.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo/release_bundles.sh"
cd "$VUMO_ROOT"
export VUMO_ROOT
OUT="$VUMO_ROOT/out/demo"
stage() { printf -- '--- %s\n' "$*"; }

stage "installing the Debian packages that are missing (scripts/deps.sh)"
./scripts/deps.sh demo
rm -rf "$OUT"
mkdir -p "$OUT/service/pkg" "$OUT/home/AppData" "$OUT/temp" "$OUT/pictures" "$OUT/rates"
mkdir -m 0700 -p "$OUT/xdg-runtime"
export XDG_RUNTIME_DIR="$OUT/xdg-runtime"

stage "building into build/ (the configure output: out/demo/configure.log)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$OUT/configure.log"
vumo_build_progress build

stage "starting a private X session and the local update service"
trap 'vumo_stop_http; vumo_stop_x_session' EXIT
vumo_start_x_session "$OUT"
echo "X session on $DISPLAY (Xvfb 1920 x 1080 with openbox; logs: out/demo/xvfb.log, openbox.log)"
vumo_start_http "$OUT/service" "$OUT/service-requests.log"
echo "update service on 127.0.0.1:$VUMO_HTTP_PORT (requests: out/demo/service-requests.log)"

BUNDLE="$VUMO_ROOT/build/bundle/TamoVideoConference.app"
UPDATER="$BUNDLE/Contents/Upgrade/TamoVideoConferenceUpgrade"
# Runs 1 and 2 change a copy of the built bundle, never build/ itself; their updater runs from the
# untouched 1000 bundle, as the client's runs from its staging copy (the backup for a rollback).
RELEASE_DIR="$OUT/release"
INSTALLED="$OUT/installed/TamoVideoConference.app"
INSTALLED_UPDATER="$RELEASE_DIR/old/TamoVideoConference.app/Contents/Upgrade/TamoVideoConferenceUpgrade"
CLIENT="$INSTALLED/Contents/MacOS/TamoVideoConference"
LOG="$OUT/home/TamoVideoConference/logs/upgrade/vumo_appdc.log"
# What the updater and the programs it runs print (killall's "no process found" and the like).
CONSOLE="$OUT/updater-console.log"
export VUMO_APPDC_UPDATE_URL="http://127.0.0.1:$VUMO_HTTP_PORT/update"
export VUMO_APPDC_LOCAL_VERSION=1000
export LANG=en_US.UTF-8
echo "the updater's log: out/demo/home/TamoVideoConference/logs/upgrade/vumo_appdc.log; its console: out/demo/updater-console.log"
vumo_demo_note "$OUT" log home/TamoVideoConference/logs/upgrade/vumo_appdc.log "the updater's log (emptied before each run: it holds the last, the full package)"
vumo_demo_note "$OUT" log updater-console.log "what the updater and the programs it starts printed"
vumo_demo_note "$OUT" log service-requests.log "what the local update service was asked"
vumo_demo_note "$OUT" log capture-log/ "the capture library's log, scrambled: read it with build/tools/vumo-logcat/vumo-logcat out/demo/capture-log"

stage "the 1001 update: vumo-release from the built bundle and a 1001 bundle with a 48 MiB library"
make_release_bundles "$RELEASE_DIR" 48
release_update "$RELEASE_DIR" "http://127.0.0.1:$VUMO_HTTP_PORT/pkg" "$OUT/service/pkg" | tee "$RELEASE_DIR/release.log"
mkdir -p "$INSTALLED"
cp -a "$RELEASE_DIR/old/TamoVideoConference.app/." "$INSTALLED"
vumo_demo_note "$OUT" log service/pkg/answer.json "the answer vumo-release wrote for run 1 (unsigned: the signed stage signs its own)"

# vumo-release's answer as the service gives it: the package paced at about 12 MB/s so the progress
# can be watched (the bundle holds no publisher's key, so the unsigned answer may name the pace).
write_answer() {  # <local version>
  python3 - "$OUT/service/pkg/answer.json" "$OUT/service/update" "$1" <<'PY'
import json, sys
answer = json.load(open(sys.argv[1]))
answer["data"]["local_version"] = int(sys.argv[3])
answer["data"]["download_url"] += "?slow=12000000"
json.dump(answer, open(sys.argv[2], "w"), indent=2)
PY
}

wait_for_log() {  # <pattern> <seconds>
  for _ in $(seq 1 $(($2 * 10))); do
    grep -q "$1" "$LOG" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "demo: the updater never logged '$1'" >&2
  return 1
}

# The updater's window is 400 x 310, centred on the 1920 x 1080 screen; grab it with its shadow.
picture() {  # <name> [line for the summary page]
  xdotool mousemove 0 0
  ffmpeg -loglevel error -y -f x11grab -video_size 480x390 -i "$DISPLAY+720,345" -frames:v 1 \
    "$OUT/pictures/$1.png"
  [ -z "${2:-}" ] || vumo_demo_note "$OUT" picture "pictures/$1.png" "$2"
  echo "picture: out/demo/pictures/$1.png"
}

start_client() {
  # Not a job of this shell: the updater ends it, and the shell would announce that as "Killed".
  "$CLIENT" >>"$CONSOLE" 2>&1 &
  CLIENT_PID=$!
  disown "$CLIENT_PID"
  sleep 1
}

# killall as the updater runs it, kept to the demo's own programs; a second per name keeps the short
# install step on screen long enough for its picture.
mkdir -p "$OUT/bin"
cat >"$OUT/bin/killall" <<SH
#!/bin/sh
sleep 1
exec "$VUMO_ROOT/scripts/demo/killall_in_demo.sh" "\$@"
SH
chmod +x "$OUT/bin/killall"

run_updater() {
  VUMO_DEMO_ROOT="$OUT" VUMO_UPGRADE_KILLALL="$OUT/bin/killall" \
  "$INSTALLED_UPDATER" -app_name=TamoVideoConference -sdk_version=6.28.0 -engine_version=6.28.0.35963 \
    -app_dir_path="$INSTALLED" -process_should_kill=VumoRecord%2CVumoErrorReport \
    -stand_app_data_path="$OUT/home/AppData" -stand_temp_path="$OUT/temp" >>"$CONSOLE" 2>&1 &
  UPDATER_PID=$!
}

# press_window <window> <keys>: keys typed into that window as a person would (openbox closes a
# window on alt+F4).
press_window() {
  xdotool windowactivate --sync "$1" key --clearmodifiers "$2"
}

# press <pid> <keys>: the same into the newest visible window of that process.
press() {
  press_window "$(xdotool search --sync --onlyvisible --pid "$1" | tail -n 1)" "$2"
}

# wait_for_exit <pid> <seconds>: the process ends by itself in that time.
wait_for_exit() {
  for _ in $(seq 1 $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "demo: process $1 did not end" >&2
  return 1
}

vumo_demo_note "$OUT" section pictures "The updater on the demo's desktop: an update, the newest version, a full package"

stage "run 1: a newer version is available"
write_answer 1000
start_client
run_updater
wait_for_log 'VumoUpgradeController::startUpgrade()\] entry' 30
sleep 0.5
picture 1-checking "Run 1: the updater asks the update service for a newer version"
wait_for_log 'start download package' 30
sleep 1.5
picture 2-downloading "Run 1: the client closed, the package vumo-release made (48 MiB) downloads with its progress"
wait_for_log 'VumoUpgradeControllerPrivate::installPackage()\] entry' 60
picture 3-installing "Run 1: the package checked, the install step (held on screen by the demo's killall, a second per name)"
if kill -0 "$CLIENT_PID" 2>/dev/null; then
  echo "demo: the client is still running" >&2
  exit 1
fi
echo "the updater closed the client, downloaded the package and installed it"
# After an install the updater closes its window, starts the client again and ends.
wait_for_exit "$UPDATER_PID" 60
RESTARTED="$(xdotool search --sync --onlyvisible --name '^TamoVideoConference$' | tail -n 1)"
sleep 0.5
picture 4-client-restarted "Run 1: done; the updater has ended and started the client again, which shows 1001"
RESTARTED_PID="$(xdotool getwindowpid "$RESTARTED")"
press_window "$RESTARTED" alt+F4
wait_for_exit "$RESTARTED_PID" 10
diff -r --no-dereference "$RELEASE_DIR/new/TamoVideoConference.app" "$INSTALLED" >/dev/null
echo "the updater started the client again at 1001 (the installed copy is byte for byte the new bundle); it was then closed"
grep -E 'startUpgrade|name:TamoVideoConference|start download|installPackage|code:[0-9]+, sub code' "$LOG" | cut -c1-160

stage "run 2: the installed version is the newest"
write_answer 1001
: >"$LOG"
run_updater
wait_for_log 'current version is newest' 30
sleep 1
picture 5-newest "Run 2: the installed version is the newest; the message is confirmed with Return"
press "$UPDATER_PID" Return
wait_for_exit "$UPDATER_PID" 10
echo "the message was confirmed and the updater ended"
grep -E 'online version|current version is newest' "$LOG" | cut -c1-160

source "$VUMO_ROOT/scripts/demo/full_package.sh"
"$VUMO_ROOT/scripts/demo/incremental_package.sh" "$OUT"
"$VUMO_ROOT/scripts/demo/signed_release.sh" "$OUT"

stage "VumoScreenCapture on the same X session"
start_client
CAPTURE="$VUMO_ROOT/build/tools/vumo-capture/vumo-capture"
# A note on the desktop beside the client, so the frames show more than one program.
xmessage -geometry +1250+180 "A note on the desktop: captured with the client" &
NOTE_PID=$!
xdotool search --sync --onlyvisible --class Xmessage >/dev/null
"$CAPTURE" list
vumo_demo_note "$OUT" section capture "The screen, captured at 30 fps (every 30th frame)"
"$CAPTURE" capture --fps 30 --seconds 3 --png "$OUT/capture" --png-every 30 --log "$OUT/capture-log" \
  | tee "$OUT/rates/screen-30.txt"
vumo_demo_note "$OUT" rate rates/screen-30.txt "the screen, 1920 x 1080, 30 fps requested"
for png in "$OUT"/capture/frame-*.png; do
  number="$(basename "$png" .png)"
  vumo_demo_note "$OUT" picture "capture/${number}.png" "Frame $((10#${number#frame-})) of the screen at 30 fps: the client and the desktop's note"
done
"$CAPTURE" capture --fps 60 --seconds 2 >"$OUT/rates/screen-60.txt"
vumo_demo_note "$OUT" rate rates/screen-60.txt "the screen, 1920 x 1080, 60 fps requested"
CLIENT_WINDOW="$(xdotool search --sync --onlyvisible --pid "$CLIENT_PID" | tail -n 1)"
"$CAPTURE" capture --window "$CLIENT_WINDOW" --fps 30 --seconds 2 >"$OUT/rates/window-30.txt"
vumo_demo_note "$OUT" rate rates/window-30.txt "the client's window alone, 30 fps requested"
grep -h '^rate:' "$OUT"/rates/screen-60.txt "$OUT"/rates/window-30.txt
press "$CLIENT_PID" alt+F4
wait_for_exit "$CLIENT_PID" 10
kill "$NOTE_PID"
wait "$NOTE_PID" 2>/dev/null || true
echo "frames: out/demo/capture/; the library's scrambled log is out/demo/capture-log/, read back with vumo-logcat:"
"$VUMO_ROOT/build/tools/vumo-logcat/vumo-logcat" "$OUT/capture-log" | tail -n 5 | cut -c1-160

stage "window capture"
"$VUMO_ROOT/scripts/demo/window_capture.sh" "$OUT"
"$VUMO_ROOT/scripts/demo/thumbnails.sh" "$OUT"
"$VUMO_ROOT/scripts/demo/upgrade_pictures.sh" "$OUT"

stage "the summary page"
python3 "$VUMO_ROOT/scripts/demo_page/build_page.py" "$OUT"
echo "done: open out/demo/index.html; logs and pictures are in out/demo/"
