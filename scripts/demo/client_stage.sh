# Shared by the demo stages that drive the stand-in client and its updater on the demo's X session.
# Sourced; the stage sets STAGE (its output folder, the updater's data under $STAGE/data), DEMO_OUT
# (the demo's folder, for the summary page), INSTALLED (the bundle the client runs from) and
# VUMO_UPGRADE_KILLALL (the demo's killall).

kill_demo_programs() {
  for name in TamoVideoConference TamoVideoConferenceUpgrade; do "$VUMO_UPGRADE_KILLALL" -9 "$name" || true; done
}

log_file() { find "$STAGE/data" -name vumo_appdc.log 2>/dev/null | head -n 1; }

wait_for_log() {  # <pattern> <seconds>
  for _ in $(seq 1 $(($2 * 10))); do
    local log; log="$(log_file)"
    [ -n "$log" ] && grep -q "$1" "$log" && return 0
    sleep 0.1
  done
  echo "demo: the updater never logged '$1'" >&2
  return 1
}

picture() {  # <name> <line for the summary page>
  xdotool mousemove 0 0
  ffmpeg -loglevel error -y -f x11grab -video_size 1920x1080 -i "$DISPLAY" -frames:v 1 "$STAGE/pictures/$1.png"
  vumo_demo_note "$DEMO_OUT" picture "$(basename "$STAGE")/pictures/$1.png" "$2"
  echo "picture: $STAGE/pictures/$1.png"
}

wait_for_client_window() {  # <version>
  for _ in $(seq 1 300); do
    xdotool search --name '^TamoVideoConference$' >/dev/null 2>&1 && \
      [ "$(cat "$INSTALLED/Contents/Resources/version.txt")" = "$1" ] && return 0
    sleep 0.1
  done
  echo "demo: the client never came up at $1" >&2
  return 1
}

wait_for_updater_end() {
  for _ in $(seq 1 600); do
    pgrep -f "$STAGE/cache/.*/TamoVideoConferenceUpgrade" >/dev/null || return 0
    sleep 0.1
  done
  echo "demo: the updater did not finish" >&2
  return 1
}
