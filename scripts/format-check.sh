#!/usr/bin/env bash
# Checks the format of the lines changed since BASE (a commit, e.g. origin/main) in the folders that have
# a .clang-format; prints clang-format's diff and fails when a changed line is not in the folder's style.
# Existing lines are never checked, so old code is left as it is until someone touches it.
#   ./scripts/format-check.sh BASE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$VUMO_ROOT"

base=${1:?usage: $0 BASE}
git rev-parse --verify --quiet "$base^{commit}" >/dev/null || { echo "$0: no commit $base" >&2; exit 2; }
binary=$(command -v clang-format-14 || command -v clang-format) || { echo "$0: clang-format is missing" >&2; exit 2; }

# Folders without a style of their own would get clang-format's fallback style; they are not checked.
styled=()
while IFS= read -r config; do styled+=("$(dirname "$config")"); done < <(git ls-files '*.clang-format' '.clang-format')
files=()
while IFS= read -r file; do files+=("$file"); done < <(git diff --name-only --diff-filter=d "$base" -- "${styled[@]}" | grep -E '\.(h|cpp)$')
[ ${#files[@]} -eq 0 ] && { echo "no changed source in a folder with a style"; exit 0; }

changes=$(git clang-format --binary "$binary" --style file --diff "$base" -- "${files[@]}")
case "$changes" in
  "" | "no modified files to format" | "clang-format did not modify any files")
    echo "the changed lines of ${#files[@]} files are in their folders' style"
    ;;
  *)
    echo "$changes"
    echo "format-check: the lines above differ from their folder's .clang-format (fix: git clang-format $base)" >&2
    exit 1
    ;;
esac
