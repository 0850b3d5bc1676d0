#!/usr/bin/env bash
# The whole test run: install what is needed, cross-build the dependencies,
# build, and run every test level in one ctest inside the Wine environment.
# Exits with ctest's code.  Meant for root on a fresh Debian 12 machine (as
# another user the package step is skipped and must have been done already).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-packages.sh
else
  echo "test.sh: not root, skipping scripts/install-packages.sh" >&2
fi

DEPS=$(bash scripts/build-deps.sh)
echo "test.sh: dependencies in $DEPS" >&2

cmake -S . -B build -G Ninja -DDEPS_PREFIX="$DEPS"
cmake --build build

# Generous per-test limit: the end-to-end tests play real audio.
set +e
bash tests/wine-env.sh ctest --test-dir build --output-on-failure -j1 \
  --timeout "${LANXIAN_TEST_TIMEOUT:-900}" --no-tests=error "$@"
rc=$?
set -e
echo "test.sh: ctest exited with $rc" >&2
exit "$rc"
