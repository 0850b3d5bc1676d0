#!/usr/bin/env bash
# Prints the player's figures under Wine in one table: start-up time to a
# visible window and peak memory beside a minimal Win32 window program, CPU
# per minute of playback beside the mpg123 command-line player (built from
# Debian's source by scripts/build-mpg123-cli.sh), the silence between two
# tracks, the time to fill the playlist with 5,000 files, and the size of
# player.exe. Builds first, as the test command does (BUILD_DIR, default
# build). RUNS sets the start-up runs (default 5).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${BUILD_DIR:-build}

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-packages.sh >&2
fi
DEPS=$(bash scripts/build-deps.sh)
MPG123=$(bash scripts/build-mpg123-cli.sh)
cmake -S . -B "$build" -G Ninja -DDEPS_PREFIX="$DEPS" >/dev/null
cmake --build "$build" >/dev/null

# Two tones of the same format for the gap, and a 66 s sweep for the CPU.
fx=$(mktemp -d "${TMPDIR:-/tmp}/lanxian-bench.XXXXXX")
trap 'rm -rf "$fx"' EXIT
sox -q -n -r 44100 -c 2 -b 16 "$fx/a.wav" synth 3 sine 440 vol 0.5
sox -q -n -r 44100 -c 2 -b 16 "$fx/b.wav" synth 3 sine 880 vol 0.5
sox -q -n -r 44100 -c 2 -b 16 "$fx/long.wav" synth 66 sine 220-1760 vol 0.5
for f in a b; do lame --quiet -b 128 "$fx/$f.wav" "$fx/tone-$f.mp3"; done
lame --quiet -b 128 "$fx/long.wav" "$fx/long.mp3"
rm -f "$fx"/*.wav

W=$build/win32
echo "machine: $(nproc) cores, $(date -u +%Y-%m-%d), $(wine --version)"
bash tests/wine-env.sh tests/run-wine.sh "$W/bench.exe" "$(realpath "$W/player.exe")" \
  "$(realpath "$W/minimal_window.exe")" "$MPG123" "$fx" "${RUNS:-5}"
