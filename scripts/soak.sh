#!/usr/bin/env bash
# The soak run: plays a folder of short tracks under Wine for a long time
# while soak.exe keeps using the window, and fails when the player's handles,
# GDI or USER objects or private memory grow, or its window stops answering.
#
#   scripts/soak.sh [minutes, default 20] [seed]
#
# Builds first, as scripts/test.sh does (BUILD_DIR, default build). Not a
# CTest test: it takes as long as it is told to.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

minutes=${1:-20}
seed=${2:-}
build=${BUILD_DIR:-build}

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-packages.sh
else
  echo "soak.sh: not root, skipping scripts/install-packages.sh" >&2
fi
DEPS=$(bash scripts/build-deps.sh)
cmake -S . -B "$build" -G Ninja -DDEPS_PREFIX="$DEPS" >/dev/null
cmake --build "$build" >/dev/null

fixtures="$build/fixtures"
bash tests/fixtures/make-fixtures.sh "$fixtures"
export GENERATED_FIXTURES
GENERATED_FIXTURES=$(cd "$fixtures" && pwd)

echo "soak.sh: $minutes minutes on $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')" >&2
exec bash tests/wine-env.sh tests/run-wine.sh "$build/win32/soak.exe" "$build/win32/player.exe" "$minutes" $seed
