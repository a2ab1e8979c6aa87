#!/usr/bin/env bash
# symbols_test.sh LIBRARY LIST: the library's dynamic symbols are exactly the list, no more, no fewer.
set -euo pipefail
library="$1" list="$2"
actual="$(nm -D --defined-only --demangle "$library" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }' | sort -u)"
expected="$(grep -v '^#' "$list" | sed '/^$/d' | sort -u)"
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") | sed 's/^</missing:/; s/^>/unexpected:/' | grep -E '^(missing|unexpected)'
  exit 1
fi
echo "$(echo "$actual" | wc -l) symbols, as listed"
