# Sourced by the demo's stages: the publisher's side of the 1000 to 1001 update, made with vumo-release
# from two real bundles.

# make_release_bundles <dir> <MiB of the new library> [public key]: <dir>/old/TamoVideoConference.app is
# the built bundle at 1000 (holding the publisher's key when one is given), <dir>/new/... is 1001: its
# version.txt says so, and it adds a note in a new folder and a library of that size.
make_release_bundles() {
  local old="$1/old/TamoVideoConference.app" new="$1/new/TamoVideoConference.app"
  mkdir -p "$old" "$new"
  cp -a "$VUMO_ROOT/build/bundle/TamoVideoConference.app/." "$old"
  [ -z "${3:-}" ] || cp "$3" "$old/Contents/Resources/update_key.pem"
  cp -a "$old/." "$new"
  echo 1001 >"$new/Contents/Resources/version.txt"
  mkdir -p "$new/Contents/Resources/notes"
  echo "Version 1001: made with vumo-release." >"$new/Contents/Resources/notes/whatsnew.txt"
  head -c $(($2 << 20)) /dev/urandom >"$new/Contents/Frameworks/libVumoNew.so"
}

# release_update <dir> <base URL> <out folder> [more vumo-release options]: the package and answer.json
# of the update from <dir>/old to <dir>/new.
release_update() {
  local dir="$1" base="$2" out="$3"
  shift 3
  "$VUMO_ROOT/build/tools/vumo-release/vumo-release" --old "$dir/old/TamoVideoConference.app" \
    --new "$dir/new/TamoVideoConference.app" --from 1000 --to 1001 --base-url "$base" --out "$out" "$@"
}
