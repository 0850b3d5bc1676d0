#!/usr/bin/env bash
# Prints the player's figures under Wine beside a minimal Win32 window program:
# time from process start to a visible window (median of runs), peak memory,
# and the size of player.exe. Builds first, as the test command does.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
[ "$(id -u)" = 0 ] && scripts/install-packages.sh
DEPS=$(scripts/build-deps.sh)
cmake -S . -B build -G Ninja -DDEPS_PREFIX="$DEPS" >/dev/null
cmake --build build >/dev/null
W=build/win32
echo "machine: $(nproc) cores, $(date -u +%Y-%m-%d)"
echo "player.exe: $(stat -c %s $W/player.exe) bytes"
tests/wine-env.sh tests/run-wine.sh $W/bench.exe "$(realpath $W/player.exe)" "$(realpath $W/minimal_window.exe)" "${RUNS:-5}"
