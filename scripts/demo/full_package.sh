# Demo stage, sourced by scripts/demo.sh: an update with a full package from the local service, up to
# the point where the package is handed to the desktop. Recording stand-ins take the place of the
# desktop's opener (xdg-open) and of killall, so nothing is opened or killed for real; the opener's
# stand-in shows a note so the hand-off can be seen. Pictures go to out/demo/pictures/full-*.png.
echo "--- full package: a .tar.gz of the bundle, handed to the desktop"
FULL="$OUT/full"
mkdir -p "$FULL/bin"
mkdir -m 0700 -p "$FULL/runtime"
tar -czf "$OUT/service/pkg/TamoVideoConference_1001.tar.gz" -C "$(dirname "$BUNDLE")" "$(basename "$BUNDLE")"
FULL_MD5="$(md5sum "$OUT/service/pkg/TamoVideoConference_1001.tar.gz" | cut -d' ' -f1 | tr a-f A-F)"
cat >"$OUT/service/update" <<JSON
{ "code": 0, "message": "ok",
  "data": { "local_version": 1000, "target_version": 1001,
            "download_url": "http://127.0.0.1:$VUMO_HTTP_PORT/pkg/TamoVideoConference_1001.tar.gz?slow=4000000",
            "package_md5": "$FULL_MD5", "update_type": 2, "force": false, "files": [] } }
JSON

# killall's stand-in takes a second per name, which keeps the install step on screen for a picture.
cat >"$FULL/bin/killall" <<SH
#!/bin/sh
echo "killall \$*" >>"$FULL/programs.log"
sleep 1
SH
cat >"$FULL/bin/xdg-open" <<SH
#!/bin/sh
echo "xdg-open \$*" >>"$FULL/programs.log"
exec env LC_ALL=C xmessage -center -timeout 4 "The desktop would now show: \$1"
SH
chmod +x "$FULL/bin/killall" "$FULL/bin/xdg-open"

: >"$LOG"
PATH="$FULL/bin:$PATH" VUMO_UPGRADE_KILLALL="$FULL/bin/killall" \
  "$UPDATER" -app_name=TamoVideoConference -sdk_version=6.28.0 -engine_version=6.28.0.35963 \
  -app_dir_path="$BUNDLE" -process_should_kill=VumoRecord \
  -stand_app_data_path="$OUT/home/AppData" -stand_temp_path="$FULL/runtime" &
UPDATER_PID=$!
wait_for_log 'VumoUpgradeController::startUpgrade()\] entry' 30
sleep 0.5
picture full-1-checking "Full package: asking the update service"
wait_for_log 'start download package' 30
sleep 1
picture full-2-downloading "Full package: the .tar.gz of the bundle downloads"
wait_for_log 'is md5 equal:true' 60
sleep 0.3
picture full-3-installing "Full package: its MD5 matches, the install step"
wait_for_log 'code:300, sub code:0' 30
sleep 0.5
ffmpeg -loglevel error -y -f x11grab -video_size 1920x1080 -i "$DISPLAY" -frames:v 1 \
  "$OUT/pictures/full-4-handed-over.png"
echo "picture: out/demo/pictures/full-4-handed-over.png"
vumo_demo_note "$OUT" picture pictures/full-4-handed-over.png "Full package: handed to the desktop, whose opener shows a note"
if ! wait "$UPDATER_PID"; then
  echo "demo: the updater did not end cleanly after the hand-off" >&2
  exit 1
fi
# The package is opened from the folder its check moved it into, below the package folder.
grep -qE "^xdg-open file://$FULL/runtime/TamoVideoConferenceUpdPkg/(.+/)?TamoVideoConference_1001\.tar\.gz$" \
  "$FULL/programs.log" || { echo "demo: the package never reached the desktop's opener" >&2; exit 1; }
# The opener's note goes by itself; the next stage's pictures must not show it.
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --class Xmessage >/dev/null 2>&1 || break
  sleep 0.1
done
echo "the stand-ins recorded:"
cat "$FULL/programs.log"
grep -E 'package calc md5|use command|success:|code:300' "$LOG" | cut -c1-160
