#!/usr/bin/env bash
# Every source and the template must be UTF-8 whose characters all exist in
# GBK, since their narrow literals are shown in code page 936.
set -u
root=${1:-.}
bad=0
while IFS= read -r -d '' f; do
  if ! iconv -f UTF-8 -t GBK "$f" >/dev/null 2>&1; then
    echo "not representable in GBK: $f" >&2
    bad=1
  fi
done < <(find "$root/player" "$root/runtime" "$root/tests" "$root/bench" "$root/assets" \
           \( -name '*.cpp' -o -name '*.h' -o -name '*.json' \) -print0)
[ "$bad" = 0 ] && echo "all sources encode in GBK"
exit "$bad"
