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
  for p in $xvfb_pid $pulse_pid; do
    kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${DISPLAY:-}" ]; then
  for _ in $(seq 20); do
    n=$((50 + RANDOM % 50))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -S "/tmp/.X11-unix/X$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1 && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if xdpyinfo -display ":$n" >/dev/null 2>&1; then
      export DISPLAY=":$n"
      break
    fi
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=
  done
  [ -n "${DISPLAY:-}" ] || { log "ERROR: could not start Xvfb"; exit 1; }
  log "no DISPLAY: started Xvfb on $DISPLAY; take a screenshot with:"
  log "  import -display $DISPLAY -window root shot.png"
fi

if LC_ALL=C pactl info >/dev/null 2>&1; then
  log "using the running sound server"
elif ls /dev/snd/pcmC* >/dev/null 2>&1; then
  log "no PulseAudio server; Wine will use the sound hardware directly"
else
  d=$tmp/pulse
  mkdir -p "$d/runtime" "$d/home" && chmod 700 "$d/runtime"
  env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: \
  HOME=$d/home XDG_RUNTIME_DIR=$d/runtime XDG_CONFIG_HOME=$d/home \
  PULSE_RUNTIME_PATH=$d/runtime PULSE_STATE_PATH=$d/home \
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
      --load="module-null-sink sink_name=null" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$d/native" \
      >"$d/pulseaudio.log" 2>&1 </dev/null &
  pulse_pid=$!
  export PULSE_SERVER=unix:$d/native
  for _ in $(seq 100); do
    LC_ALL=C pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  LC_ALL=C pactl set-default-sink null >/dev/null 2>&1 \
    || { log "ERROR: could not start PulseAudio"; exit 1; }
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
