#!/usr/bin/env bash
# Runs a command with a file in the Wine prefix whose reads never return, as
# those of a track on a share that has stopped answering: a FIFO that this
# script holds open for writing and never writes to.  Wine lists it as an
# ordinary file, opens it at once and blocks in every read of it.
#
#   tests/with-stalled-file.sh <command...>   (inside tests/wine-env.sh)
#
# Exports LANXIAN_STALLED_DIR (the folder as a Windows path, C:\...) and
# LANXIAN_STALLED_FILE (the FIFO's name in it).  The command does not inherit
# the writing end, so the reads end (at end of file) only once this script
# has closed it, after the command.
set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 <command...>" >&2
  exit 2
fi
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then
  echo "with-stalled-file: ERROR: WINEPREFIX is not a Wine prefix; run inside tests/wine-env.sh" >&2
  exit 2
fi

dir=$WINEPREFIX/drive_c/lanxian-stalled
name=bravo.mp3
rm -rf "$dir"
mkdir -p "$dir" || exit 2
if ! mkfifo "$dir/$name"; then
  echo "with-stalled-file: ERROR: cannot make a FIFO in $dir" >&2
  exit 2
fi
# Read-write: opening does not wait for a reader, and there is always a writer.
exec 9<>"$dir/$name"
export LANXIAN_STALLED_DIR='C:\lanxian-stalled' LANXIAN_STALLED_FILE=$name

"$@" 9>&-
rc=$?
exec 9>&-
rm -rf "$dir"
exit "$rc"
