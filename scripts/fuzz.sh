#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) over the runtime core, runs every kept regression input, then
# fuzzes each target for a bounded time:
#   scripts/fuzz.sh [WORKDIR]
# WORKDIR (default $FUZZ_WORK, else a folder under $TMPDIR) holds the build,
# the seeds, the growing corpus and any crash found; it is kept between runs.
# Environment:
#   FUZZ_SECONDS       seconds per target (default 30)
#   FUZZ_TARGETS       targets to run (default: all five)
#   GENERATED_FIXTURES a folder of test MP3s (else made here)
# Exits non-zero on any crash, leak, timeout or sanitizer report, naming the
# input that reproduces it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${1:-${FUZZ_WORK:-${TMPDIR:-/tmp}/lanxian-fuzz-$(id -u)}}
seconds=${FUZZ_SECONDS:-30}
targets=(${FUZZ_TARGETS:-mp3 jpeg ico template outline})

for t in "${targets[@]}"; do
  case "$t" in mp3|jpeg|ico|template|outline) ;; *) echo "fuzz: no target $t" >&2; exit 2 ;; esac
done
for t in clang++ pkg-config python3; do
  command -v "$t" >/dev/null || { echo "fuzz: $t not found" >&2; exit 1; }
done
pkg-config --exists libmpg123 || { echo "fuzz: libmpg123-dev not found" >&2; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
case "$work/" in "$root"/*) echo "fuzz: the work folder must be outside the checkout" >&2; exit 2 ;; esac
build=$work/build
mkdir -p "$build"

# Handlers of the template target: every name the shipped template uses.
missing=0
for name in $(grep -o '"handler": *"[A-Za-z0-9_]*"' "$root/assets/template.json" | sed 's/.*"\([A-Za-z0-9_]*\)"$/\1/' | sort -u); do
  grep -q "{\"$name\", Dummy}" "$root/fuzz/fuzz_template.cpp" || { echo "fuzz: fuzz_template.cpp lacks handler $name" >&2; missing=1; }
done
[ "$missing" = 0 ] || exit 1

# ---- build ------------------------------------------------------------------
# clang takes no execution charset but UTF-8, so the fuzzed code sees its
# literals in UTF-8 (none of them is parsed input); the template target
# converts the template's texts to GBK with iconv, as the Win32 side does.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all"
cxxflags=(-std=c++20 -finput-charset=UTF-8 -g -O1 -fno-omit-frame-pointer -Wall -Wextra
          -I"$root/runtime" $(pkg-config --cflags libmpg123))
libs=(-ljpeg $(pkg-config --libs libmpg123))
core_sources=(template_loader picture outline mp3_decoder)

# Rebuilt only when a source, this script or the compiler changed.
stamp=$( { cat "${BASH_SOURCE[0]}" "$root"/runtime/core/*.cpp "$root"/runtime/core/*.h "$root"/runtime/runtime.h \
             "$root"/fuzz/*.cpp; clang++ --version; } | sha1sum | cut -c1-40)
if [ ! -f "$build/.stamp" ] || [ "$(cat "$build/.stamp")" != "$stamp" ]; then
  echo "fuzz: building in $build"
  rm -f "$build/.stamp"
  pids=()
  for s in "${core_sources[@]}"; do
    clang++ "${cxxflags[@]}" $sanitize -fsanitize=fuzzer-no-link -c "$root/runtime/core/$s.cpp" -o "$build/$s.o" &
    pids+=($!)
  done
  for t in mp3 jpeg ico template outline; do
    clang++ "${cxxflags[@]}" $sanitize -fsanitize=fuzzer-no-link -c "$root/fuzz/fuzz_$t.cpp" -o "$build/fuzz_$t.o" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
  objs=()
  for s in "${core_sources[@]}"; do objs+=("$build/$s.o"); done
  for t in mp3 jpeg ico template outline; do
    clang++ $sanitize -fsanitize=fuzzer "$build/fuzz_$t.o" "${objs[@]}" "${libs[@]}" -o "$build/fuzz_$t"
  done
  echo "$stamp" > "$build/.stamp"
fi

# ---- seeds ------------------------------------------------------------------
seeds=$work/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{mp3,jpeg,ico,template,outline}
shopt -s nullglob globstar
for f in "$root"/assets/*.jpg "$root"/tests/fixtures/**/*.jpg; do cp "$f" "$seeds/jpeg/"; done
for f in "$root"/assets/icon.ico "$root"/tests/fixtures/**/*.ico; do cp "$f" "$seeds/ico/"; done
for f in "$root"/assets/template.json "$root"/tests/fixtures/**/*.json; do cp "$f" "$seeds/template/"; done
mp3dir=${GENERATED_FIXTURES:-}
if [ -z "$mp3dir" ] || ! compgen -G "$mp3dir/*.mp3" >/dev/null; then
  mp3dir=$work/mp3
  bash "$root/tests/fixtures/make-fixtures.sh" "$mp3dir"
fi
for f in "$mp3dir"/*.mp3 "$root"/tests/fixtures/**/*.mp3; do cp "$f" "$seeds/mp3/"; done
# The icon's own entries, each alone, and the window's shapes for the outline.
python3 - "$root/assets/icon.ico" "$seeds" <<'PY'
import math, struct, sys
ico = open(sys.argv[1], "rb").read()
seeds = sys.argv[2]
count = struct.unpack_from("<H", ico, 4)[0]
for i in range(count):
    entry = bytearray(ico[6 + 16 * i: 22 + 16 * i])
    size, offset = struct.unpack_from("<II", entry, 8)
    struct.pack_into("<I", entry, 12, 22)
    open(f"{seeds}/ico/entry{i}.ico", "wb").write(b"\0\0\1\0\1\0" + entry + ico[offset:offset + size])

def outline(name, w, h, pick, flags=0):
    head = bytes([w - 1, h - 1, 255, 0, 255, flags, 0, 0, 0, 255, 255, 255, 255, 0, 255])
    px = bytes(pick(x, y) for y in range(h) for x in range(w))
    open(f"{seeds}/outline/{name}", "wb").write(head + px)
outline("opaque", 16, 16, lambda x, y: 1)
outline("clear", 16, 16, lambda x, y: 0)
outline("disc", 48, 48, lambda x, y: 1 if math.hypot(x - 23.5, y - 23.5) < 22 else 0)
outline("ring", 40, 40, lambda x, y: 2 if 12 < math.hypot(x - 19.5, y - 19.5) < 19 else 0)
outline("checks", 24, 24, lambda x, y: (x // 3 + y // 3) % 2 * 3)
outline("stairs", 32, 32, lambda x, y: 1 if x <= y else 0)
outline("junk", 20, 20, lambda x, y: (x * 7 + y * 13) % 256, flags=1)
outline("swapped", 20, 20, lambda x, y: 3 if (x + y) % 5 else 0, flags=4)
PY

# ---- run --------------------------------------------------------------------
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:handle_abort=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
declare -A max_len=([mp3]=65536 [jpeg]=65536 [ico]=16384 [template]=16384 [outline]=4200)
common=(-rss_limit_mb=2048 -timeout=10 -print_final_stats=1)
logs=$work/logs
mkdir -p "$logs"
failed=0

# Kept inputs that once crashed: each must now run clean.
for t in "${targets[@]}"; do
  inputs=("$root"/fuzz/regressions/"$t"/*)
  [ "${#inputs[@]}" -gt 0 ] || continue
  if ! "$build/fuzz_$t" "${common[@]}" "${inputs[@]}" > "$logs/regress-$t.log" 2>&1; then
    echo "fuzz: FAIL $t regression inputs (log $logs/regress-$t.log)" >&2
    tail -n 40 "$logs/regress-$t.log" >&2
    failed=1
  else
    echo "fuzz: ok   $t regressions (${#inputs[@]} inputs)"
  fi
done

# The targets side by side, each into its own corpus; crashes land in
# artifacts/<target>/.
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus/$t" "$work/artifacts/$t"
  "$build/fuzz_$t" "${common[@]}" -max_total_time="$seconds" -max_len="${max_len[$t]}" \
    -artifact_prefix="$work/artifacts/$t/" "$work/corpus/$t" "$seeds/$t" > "$logs/$t.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  rc=0
  wait "${pids[$i]}" || rc=$?
  stats=$(grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$logs/$t.log" | sed 's/stat:://' | tr '\n' ' ')
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9a-zA-Z]+' "$logs/$t.log" | tail -n 1 || true)
  if [ "$rc" != 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$logs/$t.log"; then
    echo "fuzz: FAIL $t (exit $rc, log $logs/$t.log)" >&2
    tail -n 60 "$logs/$t.log" >&2
    grep -E 'Test unit written to' "$logs/$t.log" | sed 's/.*Test unit written to /fuzz: reproducer /' >&2 || true
    echo "fuzz: rerun with $build/fuzz_$t <reproducer>" >&2
    failed=1
  else
    echo "fuzz: ok   $t ${seconds}s: $cov $stats"
  fi
done
exit "$failed"
