#!/usr/bin/env bash
# Demo stage: the window picker's view of the session. Opens a few windows (with and without their own
# icon, next to whatever already runs), lists them through the thumbnail interface and writes their
# pictures, icons and one contact sheet to <out>/thumbnails/. Needs $DISPLAY and a built tree.
# usage: scripts/demo/thumbnails.sh <out>
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
OUT="$1/thumbnails"
rm -rf "$OUT"
mkdir -p "$OUT"
CLIENT="$VUMO_ROOT/build/tests/fixtures/vumo-test-xclient"
CAPTURE="$VUMO_ROOT/build/tools/vumo-capture/vumo-capture"

# The test windows run until their stdin ends: a pipe this script holds open until it exits.
FIFO="$(mktemp -u)"
mkfifo "$FIFO"
exec 9<>"$FIFO"
rm -f "$FIFO"
if [ -x "$CLIENT" ]; then
  "$CLIENT" --title "Notes (landscape)" --class DemoNotes --rgb cc3322 --geometry 640x360+60+80 --icon-size 64 <&9 >/dev/null &
  CLIENTS="$!"
  "$CLIENT" --title "Chat (portrait)" --class DemoChat --rgb 2266cc --geometry 300x600+760+120 --icon-size 32 <&9 >/dev/null &
  CLIENTS+=" $!"
  "$CLIENT" --title "Board, no icon of its own" --class DemoBoard --rgb 33aa55 --geometry 500x500+1120+300 <&9 >/dev/null &
  CLIENTS+=" $!"
  # Each holds the pipe's write end too (it reads fd 9), so the windows go by pid when this script ends.
  trap 'kill $CLIENTS 2>/dev/null; wait 2>/dev/null || true' EXIT
  # Listed once managed and painted.
  for _ in $(seq 1 50); do
    [ "$("$CAPTURE" list | grep -cE "Notes|Chat|Board")" -ge 3 ] && break
    sleep 0.1
  done
fi

echo "--- thumbnails: pictures, icons and a contact sheet"
"$CAPTURE" thumbnails --size 400x400 --png "$OUT" | tee "$OUT/listing.txt"
vumo_demo_note "$1" section thumbnails "Thumbnails: what the window picker lists, with pictures and icons"
vumo_demo_note "$1" picture thumbnails/contact-sheet.png "The contact sheet of every candidate, as a picker would show it"
# Listing lines: <id> [screen] picture WxH icon WxH|none <title>
while read -r id rest; do
  title="$(sed -E 's/.*icon [0-9x]+ |.*icon none //' <<<"$rest")"
  vumo_demo_note "$1" picture "thumbnails/picture-$id.png" "The picture of \"$title\""
  vumo_demo_note "$1" picture "thumbnails/icon-$id.png" "The icon of \"$title\""
done < <(grep -E '^[0-9]+ ' "$OUT/listing.txt")
echo "contact sheet: ${OUT#"$VUMO_ROOT"/}/contact-sheet.png"
