#!/usr/bin/env bash
# Demo stage: every state of the updater's window in the five languages it speaks, rendered by
# tools/vumo-upgrade-pictures on a private X server, into <out>/upgrade-pictures/<language>/.
# usage: scripts/demo/upgrade_pictures.sh <out>
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
OUT="$1"
echo "--- the updater's window in each state and language (tools/vumo-upgrade-pictures)"
"$VUMO_ROOT/tools/vumo-upgrade-pictures/render.sh" "$VUMO_ROOT/build" "$OUT/upgrade-pictures" en zh_CN zh_TW ja ko \
  >"$OUT/upgrade-pictures.log" 2>&1
declare -A NAMES=([en]=English [zh_CN]="Simplified Chinese" [zh_TW]="Traditional Chinese" [ja]=Japanese [ko]=Korean)
declare -A STATES=([checking]="checking for a new version" [downloading]="downloading, at 42 %"
  [installing]="installing" [finished]="the update finished" [fatal]="the download timed out: the update ends"
  [fatal_long]="the rollback failed: a long error text" [confirm_forced]="cancel the download? (with a title)"
  [confirm_optional]="cancel the download? (without a title)" [loading_hud]="cancelling, with the busy indicator"
  [text_hud]="a passing note: the install cannot be cancelled")
for language in en zh_CN zh_TW ja ko; do
  vumo_demo_note "$OUT" section "upgrade-pictures/$language" "The updater's window in ${NAMES[$language]}"
  for state in checking downloading installing finished fatal fatal_long confirm_forced confirm_optional \
      loading_hud text_hud; do
    [ -f "$OUT/upgrade-pictures/$language/$state.png" ] || continue
    vumo_demo_note "$OUT" picture "upgrade-pictures/$language/$state.png" \
      "${NAMES[$language]}: ${STATES[$state]:-$state}"
  done
done
echo "pictures: out/demo/upgrade-pictures/<language>/ ($(find "$OUT/upgrade-pictures" -name '*.png' | wc -l) in all)"
