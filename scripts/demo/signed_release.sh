#!/usr/bin/env bash
# Demo stage: a publisher's signed update, end to end, on the demo's X session ($DISPLAY). vumo-release
# makes the 1001 update from two real bundles and signs it; Python's plain static file server serves
# the folder; the stand-in client at 1000 asks, starts its updater, which installs 1001, and the client
# comes back at 1001, the same tree as the new bundle. Then a package with one byte changed and its MD5
# recomputed in the answer is refused by the signature. Pictures and logs go to $1/signed/.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
DEMO_OUT="$1"
STAGE="$1/signed"
rm -rf "$STAGE"
mkdir -p "$STAGE/pictures" "$STAGE/data" "$STAGE/cache" "$STAGE/site"
mkdir -m 0700 "$STAGE/run"
vumo_demo_note "$DEMO_OUT" section signed/pictures "A signed update made with vumo-release and served by a static server"
RELEASE="$VUMO_ROOT/build/tools/vumo-release/vumo-release"
OLD="$STAGE/old/TamoVideoConference.app"
NEW="$STAGE/new/TamoVideoConference.app"
INSTALLED="$STAGE/installed/TamoVideoConference.app"
CLIENT="$INSTALLED/Contents/MacOS/TamoVideoConference"
SERVER_PID=""

export VUMO_DEMO_ROOT="$STAGE"
export VUMO_UPGRADE_KILLALL="$VUMO_ROOT/scripts/demo/killall_in_demo.sh"
export XDG_DATA_HOME="$STAGE/data" XDG_CACHE_HOME="$STAGE/cache" XDG_RUNTIME_DIR="$STAGE/run"
export LANG=en_US.UTF-8
unset VUMO_APPDC_LOCAL_VERSION
source "$(dirname "$0")/client_stage.sh"
source "$(dirname "$0")/release_bundles.sh"
trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; kill_demo_programs' EXIT

echo "--- the publisher: a key pair, the key in the bundle, two bundles"
"$RELEASE" keygen "$STAGE/keys"
mkdir -p "$INSTALLED"
make_release_bundles "$STAGE" 16 "$STAGE/keys/update_key.pem"

echo "--- a static file server for the site folder"
python3 -u -m http.server --bind 127.0.0.1 --directory "$STAGE/site" 0 >"$STAGE/server.log" 2>&1 &
SERVER_PID=$!
PORT=""
for _ in $(seq 1 100); do
  PORT="$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$STAGE/server.log" | head -n 1)"
  [ -n "$PORT" ] && break
  sleep 0.1
done
[ -n "$PORT" ]
echo "serving $STAGE/site on 127.0.0.1:$PORT"

echo "--- one command: vumo-release"
release_update "$STAGE" "http://127.0.0.1:$PORT/pkg" "$STAGE/site/pkg" --key "$STAGE/keys/update_signing_key.pem" \
  | tee "$STAGE/release.log"
"$RELEASE" --check "$STAGE/site/pkg/answer.json" --public-key "$STAGE/keys/update_key.pem"
ls -l "$STAGE/site/pkg"
vumo_demo_note "$DEMO_OUT" log signed/site/pkg/answer.json "the signed answer vumo-release wrote"

upgrade_from_client() {  # <answer URL>
  export VUMO_APPDC_UPDATE_URL="$1"
  "$CLIENT" --upgrade >>"$STAGE/client.log" 2>&1 &
  disown $!
}

echo "--- 1000 to 1001 from the served folder"
cp -a "$OLD/." "$INSTALLED"
upgrade_from_client "http://127.0.0.1:$PORT/pkg/answer.json"
wait_for_log 'signature check passed' 90
wait_for_updater_end
wait_for_client_window 1001
sleep 0.5
picture signed-1-client-1001 "Signed update: installed, the client started again shows 1001"
grep -E 'signature check|onCheckSumFinished|code:' "$(log_file)" | cut -c1-200 || true
diff -r --no-dereference "$NEW" "$INSTALLED" >/dev/null
echo "the installed bundle is byte for byte the new bundle"
kill_demo_programs

echo "--- a package with one byte changed and its MD5 recomputed in the answer"
rm -rf "$INSTALLED" && mkdir -p "$INSTALLED" && cp -a "$OLD/." "$INSTALLED"
mkdir -p "$STAGE/site/tampered"
cp "$STAGE/site/pkg/TamoVideoConference_1001.zip" "$STAGE/site/tampered/"
python3 - "$STAGE/site/pkg/answer.json" "$STAGE/site/tampered" "$PORT" <<'PY'
import hashlib, json, sys
answer, folder, port = json.load(open(sys.argv[1])), sys.argv[2], sys.argv[3]
package = folder + "/TamoVideoConference_1001.zip"
data = bytearray(open(package, "rb").read())
data[len(data) // 2] ^= 1
open(package, "wb").write(data)
answer["data"]["package_md5"] = hashlib.md5(data).hexdigest().upper()
answer["data"]["download_url"] = f"http://127.0.0.1:{port}/tampered/TamoVideoConference_1001.zip"
json.dump(answer, open(folder + "/answer.json", "w"), indent=2)
PY
: >"$(log_file)"
upgrade_from_client "http://127.0.0.1:$PORT/tampered/answer.json"
wait_for_log 'signature check failed' 60
sleep 1
picture signed-2-tampered-refused "Tampered package: refused by the signature before anything was downloaded or unpacked"
grep -E 'signature check' "$(log_file)" | cut -c1-200
diff -r --no-dereference "$OLD" "$INSTALLED" >/dev/null
! grep -q '"GET /tampered/TamoVideoConference_1001.zip' "$STAGE/server.log"
echo "the tampered update was refused and the installed bundle is still version 1000"
kill_demo_programs
