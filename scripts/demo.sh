#!/usr/bin/env bash
# Runs the main job on a private X session: the stand-in client is running, the client's updater
# starts with the client's command line, closes the client, asks a local update service, downloads
# the package with progress and reaches the install step; then a second run against an up-to-date
# answer shows the "newest version" message. Last, the capture library lists the screen and windows
# and captures the screen at 30 fps. Logs, pictures and frames go to out/demo/.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$VUMO_ROOT"
./scripts/deps.sh
vumo_configure_build build >/dev/null

OUT="$VUMO_ROOT/out/demo"
rm -rf "$OUT"
mkdir -p "$OUT/service/pkg" "$OUT/home/AppData" "$OUT/temp" "$OUT/pictures"
trap 'vumo_stop_http; vumo_stop_x_session' EXIT

vumo_start_x_session "$OUT"
echo "X session on $DISPLAY"
vumo_start_http "$OUT/service" "$OUT/service-requests.log"
echo "update service on 127.0.0.1:$VUMO_HTTP_PORT"

BUNDLE="$VUMO_ROOT/build/bundle/TamoVideoConference.app"
UPDATER="$BUNDLE/Contents/Upgrade/TamoVideoConferenceUpgrade"
LOG="$OUT/home/TamoVideoConference/logs/upgrade/vumo_appdc.log"
export VUMO_APPDC_UPDATE_URL="http://127.0.0.1:$VUMO_HTTP_PORT/update"
export VUMO_APPDC_LOCAL_VERSION=1000
export LANG=en_US.UTF-8

# A 48 MiB package, served at about 12 MB/s so the progress can be watched.
python3 - "$OUT/service/pkg/TamoVideoConference_1001.zip" <<'PY'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as archive:
    archive.writestr("Contents/Frameworks/libVumoNew.so", os.urandom(48 << 20))
PY
PACKAGE_MD5="$(md5sum "$OUT/service/pkg/TamoVideoConference_1001.zip" | cut -d' ' -f1 | tr a-f A-F)"

write_answer() {  # <local> <target>
  cat >"$OUT/service/update" <<JSON
{ "code": 0, "message": "ok",
  "data": { "local_version": $1, "target_version": $2,
            "download_url": "http://127.0.0.1:$VUMO_HTTP_PORT/pkg/TamoVideoConference_1001.zip?slow=12000000",
            "package_md5": "$PACKAGE_MD5", "update_type": 1, "force": false, "files": [] } }
JSON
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
picture() {
  xdotool mousemove 0 0
  ffmpeg -loglevel error -y -f x11grab -video_size 480x390 -i "$DISPLAY+720,345" -frames:v 1 \
    "$OUT/pictures/$1.png"
  echo "picture: out/demo/pictures/$1.png"
}

run_updater() {
  "$UPDATER" -app_name=TamoVideoConference -sdk_version=6.28.0 -engine_version=6.28.0.35963 \
    -app_dir_path="$BUNDLE" -process_should_kill=VumoRecord%2CVumoErrorReport \
    -stand_app_data_path="$OUT/home/AppData" -stand_temp_path="$OUT/temp" &
  UPDATER_PID=$!
}

stop_updater() {
  kill "$UPDATER_PID" 2>/dev/null || true
  wait "$UPDATER_PID" 2>/dev/null || true
}

echo "--- run 1: a newer version is available"
write_answer 1000 1001
"$BUNDLE/Contents/MacOS/TamoVideoConference" &
CLIENT_PID=$!
sleep 1
run_updater
wait_for_log 'VumoUpgradeController::startUpgrade()\] entry' 30
sleep 0.5
picture 1-checking
wait_for_log 'start download package' 30
sleep 1.5
picture 2-downloading
wait_for_log 'VumoUpgradeControllerPrivate::installPackage()\] entry' 60
sleep 0.5
picture 3-installing
if kill -0 "$CLIENT_PID" 2>/dev/null; then
  echo "demo: the client is still running" >&2
  exit 1
fi
echo "the updater closed the client, downloaded the package and reached the install step"
stop_updater
grep -E 'startUpgrade|name:TamoVideoConference|start download|installPackage' "$LOG" | cut -c1-160

echo "--- run 2: the installed version is the newest"
write_answer 1001 1001
: >"$LOG"
run_updater
wait_for_log 'current version is newest' 30
sleep 1
picture 4-newest
stop_updater
grep -E 'online version|current version is newest' "$LOG" | cut -c1-160

source "$VUMO_ROOT/scripts/demo/full_package.sh"
"$VUMO_ROOT/scripts/demo/incremental_package.sh" "$OUT"

echo "--- VumoScreenCapture on the same X session"
"$BUNDLE/Contents/MacOS/TamoVideoConference" &
CLIENT_PID=$!
sleep 1
CAPTURE="$VUMO_ROOT/build/tools/vumo-capture/vumo-capture"
"$CAPTURE" list
"$CAPTURE" capture --fps 30 --seconds 3 --png "$OUT/capture" --png-every 30 --log "$OUT/capture-log"
kill "$CLIENT_PID" 2>/dev/null || true
wait "$CLIENT_PID" 2>/dev/null || true
echo "frames: out/demo/capture/; the library's log, read back:"
"$VUMO_ROOT/build/tools/vumo-logcat/vumo-logcat" "$OUT/capture-log" | tail -n 5 | cut -c1-160

echo "--- window capture"; "$VUMO_ROOT/scripts/demo/window_capture.sh" "$OUT"
"$VUMO_ROOT/scripts/demo/thumbnails.sh" "$OUT"
echo "--- done: logs and pictures in out/demo/"
