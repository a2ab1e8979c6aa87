#!/usr/bin/env bash
# Runs the main job on a private X session: the client's updater against a local update service.
# Output (logs, pictures) goes to out/demo/.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$VUMO_ROOT"
./scripts/deps.sh
vumo_configure_build build >/dev/null

OUT="$VUMO_ROOT/out/demo"
rm -rf "$OUT"
mkdir -p "$OUT/service" "$OUT/home/AppData" "$OUT/temp"
trap 'vumo_stop_http; vumo_stop_x_session' EXIT

vumo_start_x_session "$OUT"
echo "X session on $DISPLAY"
vumo_start_http "$OUT/service" "$OUT/service-requests.log"
echo "update service on 127.0.0.1:$VUMO_HTTP_PORT"

cat >"$OUT/service/update" <<JSON
{ "code": 0, "message": "ok",
  "data": { "local_version": 1000, "target_version": 1001,
            "download_url": "http://127.0.0.1:$VUMO_HTTP_PORT/pkg/TamoVideoConference_1001.zip",
            "package_md5": "00000000000000000000000000000000", "update_type": 1, "force": false,
            "files": [] } }
JSON

BUNDLE="$VUMO_ROOT/build/bundle/TamoVideoConference.app"
export VUMO_APPDC_UPDATE_URL="http://127.0.0.1:$VUMO_HTTP_PORT/update"
export VUMO_APPDC_LOCAL_VERSION=1000
LOG="$OUT/home/TamoVideoConference/logs/upgrade/vumo_appdc.log"

"$BUNDLE/Contents/Upgrade/TamoVideoConferenceUpgrade" \
  -app_name=TamoVideoConference -sdk_version=6.28.0 -engine_version=6.28.0.35963 \
  -app_dir_path="$BUNDLE" -process_should_kill=VumoRecord%2CVumoErrorReport \
  -stand_app_data_path="$OUT/home/AppData" -stand_temp_path="$OUT/temp" &
UPDATER_PID=$!

for _ in $(seq 1 300); do
  grep -q 'VumoUpgradeController::startUpgrade()\] entry' "$LOG" 2>/dev/null && break
  sleep 0.1
done
kill "$UPDATER_PID" 2>/dev/null || true
wait "$UPDATER_PID" 2>/dev/null || true

echo "--- updater log ($LOG)"
cat "$LOG"
grep -q 'VumoUpgradeController::startUpgrade()\] entry' "$LOG" && echo "--- start-up reached startUpgrade()"
