#!/usr/bin/env bash
# Demo stage: an incremental upgrade on the demo's X session ($DISPLAY). The stand-in client at 1000
# starts the updater from its staging copy; the updater closes it, downloads the 1001 package from a
# local service with progress, applies it and starts the client again, which shows 1001. A second run
# finds the bundle's version.txt immutable: the bundle's folders can be written, so the updater goes
# ahead, the apply fails mid-way at that file and the rollback brings 1000 back. Pictures and logs go to $1/incremental/.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
DEMO_OUT="$1"
STAGE="$1/incremental"
rm -rf "$STAGE"
mkdir -p "$STAGE/service/pkg" "$STAGE/pictures" "$STAGE/data" "$STAGE/cache"
mkdir -m 0700 "$STAGE/run"
vumo_demo_note "$DEMO_OUT" section incremental/pictures "Incremental package: an upgrade from 1000 to 1001, then one rolled back"
BUILT="$VUMO_ROOT/build/bundle/TamoVideoConference.app"
PRISTINE="$STAGE/pristine/TamoVideoConference.app"
INSTALLED="$STAGE/installed/TamoVideoConference.app"
mkdir -p "$PRISTINE" "$INSTALLED"
cp -a "$BUILT/." "$PRISTINE"
CLIENT="$INSTALLED/Contents/MacOS/TamoVideoConference"
IMMUTABLE=""
trap '[ -n "$IMMUTABLE" ] && chattr -i "$IMMUTABLE" 2>/dev/null; vumo_stop_http; kill_demo_programs' EXIT

export VUMO_DEMO_ROOT="$STAGE"
export VUMO_UPGRADE_KILLALL="$VUMO_ROOT/scripts/demo/killall_in_demo.sh"
export XDG_DATA_HOME="$STAGE/data" XDG_CACHE_HOME="$STAGE/cache" XDG_RUNTIME_DIR="$STAGE/run"
export VUMO_APPDC_LOCAL_VERSION=1000 LANG=en_US.UTF-8

source "$(dirname "$0")/client_stage.sh"

vumo_start_http "$STAGE/service" "$STAGE/service-requests.log"
export VUMO_APPDC_UPDATE_URL="http://127.0.0.1:$VUMO_HTTP_PORT/update"

# Version 1001 changes version.txt, adds a library (24 MiB, so the download can be watched) and adds a
# note in a new folder.
python3 - "$STAGE/service/pkg/TamoVideoConference_1001.zip" <<'PY'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    # version.txt last, so that in run 2 the two new files are in place when it fails.
    archive.writestr("Contents/Frameworks/libVumoNew.so", os.urandom(24 << 20))
    archive.writestr("Contents/Resources/notes/whatsnew.txt", "Version 1001: faster start.\n")
    archive.writestr("Contents/Resources/version.txt", "1001\n")
PY
PACKAGE_MD5="$(md5sum "$STAGE/service/pkg/TamoVideoConference_1001.zip" | cut -d' ' -f1 | tr a-f A-F)"
cat >"$STAGE/service/update" <<JSON
{ "code": 0, "message": "ok",
  "data": { "local_version": 1000, "target_version": 1001,
            "download_url": "http://127.0.0.1:$VUMO_HTTP_PORT/pkg/TamoVideoConference_1001.zip?slow=8000000",
            "package_md5": "$PACKAGE_MD5", "update_type": 1, "force": false,
            "files": [ { "operation": 4, "md5": "", "name": "version.txt", "size": 5,
                         "folder": "Contents\\\\Resources\\\\" },
                       { "operation": 1, "md5": "", "name": "libVumoNew.so", "size": 25165824,
                         "folder": "Contents\\\\Frameworks" },
                       { "operation": 1, "md5": "", "name": "whatsnew.txt", "size": 28,
                         "folder": "Contents/Resources/notes" } ] } }
JSON

upgrade_from_client() {  # <picture prefix> <run, for the summary page>
  # Not jobs of this shell: they are killed on purpose, which the shell would announce as "Killed".
  "$CLIENT" >"$STAGE/client.log" 2>&1 &
  disown $!
  wait_for_client_window 1000
  sleep 0.5
  picture "$1-1-client-1000" "$2: the client at 1000, before it starts the updater"
  kill_demo_programs
  : 2>/dev/null >"$(log_file)" || true
  "$CLIENT" --upgrade >>"$STAGE/client.log" 2>&1 &
  disown $!
  wait_for_log 'start download package' 60
  sleep 1.5
  picture "$1-2-downloading" "$2: the updater, started from the client's staging copy, downloads"
  wait_for_log 'onCheckSumFinished()\] 1' 90
  wait_for_updater_end
}

echo "--- incremental run 1: 1000 to 1001 from the client's staging copy"
cp -a "$PRISTINE/." "$INSTALLED"
upgrade_from_client inc "Incremental package"
wait_for_client_window 1001
sleep 0.5
picture inc-3-client-1001 "Incremental package: applied; the client started again shows 1001"
grep -E 'path:.*staging|backup app path|onUpgradeAppFinished|code:' "$(log_file)" | cut -c1-200 || true
test "$(cat "$INSTALLED/Contents/Resources/version.txt")" = 1001
test -f "$INSTALLED/Contents/Resources/notes/whatsnew.txt"
echo "the client was upgraded to 1001 and started again; the updater ran from $(ls -d "$STAGE"/cache/*/UpgradeStaging/*)"
kill_demo_programs

echo "--- incremental run 2: version.txt cannot be replaced, the rollback restores 1000"
rm -rf "$INSTALLED" && mkdir -p "$INSTALLED" && cp -a "$PRISTINE/." "$INSTALLED"
IMMUTABLE="$INSTALLED/Contents/Resources/version.txt"
chattr +i "$IMMUTABLE"
upgrade_from_client rollback "Incremental package, a version.txt that cannot be replaced"
wait_for_client_window 1000
sleep 0.5
picture rollback-3-client-1000 "Rollback: the apply failed mid-way, the client is 1000 again"
chattr -i "$IMMUTABLE" && IMMUTABLE=""
grep -E 'fail append|ready rollback|onRollbackFinished|code:' "$(log_file)" | cut -c1-200 || true
diff -r --no-dereference "$PRISTINE" "$INSTALLED" >/dev/null
echo "the apply failed mid-way and the installed bundle is byte for byte version 1000 again"
kill_demo_programs
