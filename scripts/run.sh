#!/usr/bin/env bash
# Builds the player and runs it under Wine, in code page 936, in a persistent
# prefix (${WINEPREFIX:-$HOME/.wine-lanxian}).  Waits for the player to exit
# and returns its exit code.  Arguments are passed to the player.
#
# Without DISPLAY an Xvfb is started (and a way to take a screenshot printed);
# without any sound server and sound hardware, a PulseAudio with a null sink.
# Whatever this script starts, it stops when the player has exited.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)

log() { printf 'run.sh: %s\n' "$*" >&2; }
. scripts/lib/display-sound.sh

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-packages.sh
else
  log "not root, skipping scripts/install-packages.sh"
fi
DEPS=$(bash scripts/build-deps.sh)
cmake -S . -B build -G Ninja -DDEPS_PREFIX="$DEPS" >&2
cmake --build build >&2

exe=$root/build/win32/player.exe
[ -f "$exe" ] || { log "ERROR: $exe was not built"; exit 1; }

export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-lanxian}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8' \
  || log "warning: locale zh_CN.UTF-8 is missing; Wine will not use code page 936"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lanxian-run.XXXXXX")
xvfb_pid= pulse_pid=
cleanup() {
  # Let this prefix's Wine processes end before their display and sound go.
  if [ -n "$xvfb_pid$pulse_pid" ]; then
    timeout 30 wineserver -w >/dev/null 2>&1 || true
  fi
  lx_kill_pid "$xvfb_pid"
  lx_kill_pid "$pulse_pid"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${DISPLAY:-}" ]; then
  lx_start_xvfb "$tmp/xvfb.log" || { log "ERROR: could not start Xvfb"; exit 1; }
  xvfb_pid=$LX_XVFB_PID
  log "no DISPLAY: started Xvfb on $DISPLAY; take a screenshot with:"
  log "  import -display $DISPLAY -window root shot.png"
fi

if LC_ALL=C pactl info >/dev/null 2>&1; then
  log "using the running sound server"
elif ls /dev/snd/pcmC* >/dev/null 2>&1; then
  log "no PulseAudio server; Wine will use the sound hardware directly"
else
  lx_start_null_sink "$tmp/pulse" && ok=1 || ok=
  pulse_pid=$LX_PULSE_PID
  [ -n "$ok" ] || { log "ERROR: could not start PulseAudio"; exit 1; }
  log "no sound server: playing into a PulseAudio null sink (record: parec -d null.monitor)"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  log "creating the Wine prefix $WINEPREFIX"
  wineboot -i >"$tmp/wineboot.log" 2>&1 || { cat "$tmp/wineboot.log" >&2; exit 1; }
  wineserver -w
fi
# A server started apart, so it does not inherit this script's output.
wineserver -p3 >/dev/null 2>&1 </dev/null || true

log "starting $exe"
set +e
wine "$exe" "$@"
rc=$?
set -e
log "player exited with $rc"
exit "$rc"
