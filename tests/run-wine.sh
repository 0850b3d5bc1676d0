#!/usr/bin/env bash
# Runs one Win32 program under Wine inside the environment of tests/wine-env.sh
# and exits with the program's exit code.  Wine's output goes to a file first
# (a pipe could be held open by Wine's processes) and is printed afterwards.
#
#   tests/run-wine.sh <program.exe> [args...]
set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 <program.exe> [args...]" >&2
  exit 2
fi
for v in WINEPREFIX DISPLAY; do
  if [ -z "${!v:-}" ]; then
    echo "run-wine: ERROR: $v is not set; run inside tests/wine-env.sh" >&2
    exit 2
  fi
done
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  echo "run-wine: ERROR: $WINEPREFIX is not a Wine prefix" >&2
  exit 2
fi
exe=$1; shift
if [ ! -f "$exe" ]; then
  echo "run-wine: ERROR: no such program: $exe" >&2
  exit 2
fi

out=$(mktemp "${TMPDIR:-/tmp}/run-wine.XXXXXX") || exit 2
pid=
trap 'rm -f "$out"' EXIT
# On a timeout or interrupt, take the program down with us.
trap '[ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; tr -d "\r" <"$out"; exit 143' TERM INT HUP
wine "$exe" "$@" >"$out" 2>&1 </dev/null &
pid=$!
wait "$pid"
rc=$?
pid=
# Windows programs write CRLF; the console converts nothing.
tr -d '\r' <"$out"
exit "$rc"
