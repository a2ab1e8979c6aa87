#!/usr/bin/env bash
# Stands in for killall in the demo: "killall -9 [--] NAME" kills only processes of that name whose
# program lies below $VUMO_DEMO_ROOT, so the demo never touches programs of the same name elsewhere.
set -u
signal=-KILL
[ "${1:-}" = "-9" ] && shift
[ "${1:-}" = "--" ] && shift
name="${1:?name}"
status=1
for exe in /proc/[0-9]*/exe; do
  pid="${exe#/proc/}"; pid="${pid%/exe}"
  target="$(readlink "$exe" 2>/dev/null)" || continue
  case "$target" in
    "${VUMO_DEMO_ROOT:?}"/*) ;;
    *) continue ;;
  esac
  [ "$(basename "$target")" = "$name" ] || continue
  [ "$pid" = "$$" ] && continue
  kill "$signal" "$pid" 2>/dev/null && status=0
done
exit "$status"
