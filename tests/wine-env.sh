#!/usr/bin/env bash
# The environment the Wine-level tests run in:
#   - a fresh, temporary Wine prefix (32-bit), its wineserver kept running,
#   - an Xvfb server on a free display,
#   - a private PulseAudio daemon whose default sink is a null sink
#     (record what played with: parec -d "$LANXIAN_PULSE_MONITOR"),
#   - LANG/LC_ALL zh_CN.UTF-8, so Wine's ANSI code page is 936.
#
#   tests/wine-env.sh <command...>   set up, run the command, tear down, and
#                                    exit with the command's code
#   . tests/wine-env.sh              set up in the current shell; teardown
#                                    runs on exit (or call lanxian_wine_env_stop)
#
# Any piece that cannot start is an error: the command is not run and the
# exit code is non-zero.  Teardown stops exactly what was started here (by
# process id, and the wineserver of this prefix), also on failure or signal.

_lx_log() { printf 'wine-env: %s\n' "$*" >&2; }
_lx_err() { printf 'wine-env: ERROR: %s\n' "$*" >&2; }

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/display-sound.sh"

lanxian_wine_env_stop() {
  [ -n "${_LX_ROOT:-}" ] || return 0
  local root=$_LX_ROOT
  _LX_ROOT=
  if [ -n "${_LX_PREFIX:-}" ] && [ -d "$_LX_PREFIX" ]; then
    WINEPREFIX=$_LX_PREFIX wineserver -k >/dev/null 2>&1
    WINEPREFIX=$_LX_PREFIX timeout 10 wineserver -w >/dev/null 2>&1
    # Wine processes of this prefix that outlived their server.
    local p
    for p in /proc/[0-9]*; do
      { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$_LX_PREFIX" \
        && kill -KILL "${p#/proc/}" 2>/dev/null
    done
  fi
  lx_kill_pid "${LX_XVFB_PID:-}"
  lx_kill_pid "${LX_PULSE_PID:-}"
  LX_XVFB_PID= LX_PULSE_PID= _LX_PREFIX=
  rm -rf "$root"
}

_lx_start_xvfb() {
  lx_start_xvfb "$_LX_ROOT/xvfb.log" && return 0
  _lx_err "Xvfb did not start (log: $(tail -n 5 "$_LX_ROOT/xvfb.log" 2>/dev/null))"
  return 1
}

_lx_start_pulse() {
  if lx_start_null_sink "$_LX_ROOT/pulse"; then
    export LANXIAN_PULSE_MONITOR=null.monitor
    return 0
  fi
  _lx_err "PulseAudio did not start with its null sink as default (log: $(tail -n 5 "$_LX_ROOT/pulse/pulseaudio.log" 2>/dev/null))"
  return 1
}

_lx_start_wine() {
  export WINEPREFIX=$_LX_ROOT/prefix WINEARCH=win32 WINEDEBUG=-all
  # A private home: the prefix's Desktop and Documents link into it, so the
  # tests never write into the real user's folders.
  mkdir -p "$_LX_ROOT/home"
  export HOME=$_LX_ROOT/home
  export WINEDLLOVERRIDES="mscoree,mshtml="
  _LX_PREFIX=$WINEPREFIX
  if ! timeout 300 wineboot -i >"$_LX_ROOT/wineboot.log" 2>&1; then
    _lx_err "wineboot -i failed: $(tail -n 5 "$_LX_ROOT/wineboot.log")"
    return 1
  fi
  timeout 120 wineserver -w
  if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    _lx_err "wineboot left no usable prefix in $WINEPREFIX"
    return 1
  fi
  # A persistent server started apart, its output in a file: later wine
  # calls then do not hand a new server the caller's pipes.
  wineserver -p >"$_LX_ROOT/wineserver.log" 2>&1 </dev/null
  # wineboot records the ANSI code page it derived from the locale.
  if ! grep -qx '"ACP"="936"' "$WINEPREFIX/system.reg"; then
    _lx_err "Wine's ANSI code page is not 936 ($(grep -m1 '^"ACP"=' "$WINEPREFIX/system.reg"))"
    return 1
  fi
  return 0
}

lanxian_wine_env_start() {
  local t missing=()
  for t in wine wineboot wineserver Xvfb xdpyinfo pulseaudio pactl parec; do
    command -v "$t" >/dev/null 2>&1 || missing+=("$t")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    _lx_err "missing: ${missing[*]} (run scripts/install-packages.sh)"
    return 1
  fi
  if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
    _lx_err "locale zh_CN.UTF-8 is not generated (run scripts/install-packages.sh)"
    return 1
  fi
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

  _LX_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/lanxian-wine.XXXXXX") || { _lx_err "mktemp failed"; return 1; }
  export LANXIAN_WINE_ENV_DIR=$_LX_ROOT

  _lx_start_xvfb  || { lanxian_wine_env_stop; return 1; }
  _lx_start_pulse || { lanxian_wine_env_stop; return 1; }
  _lx_log "display $DISPLAY, pulse $PULSE_SERVER, booting a prefix in $_LX_ROOT/prefix"
  _lx_start_wine  || { lanxian_wine_env_stop; return 1; }
  _lx_log "ready"
  return 0
}

if [ "${BASH_SOURCE[0]}" != "$0" ]; then
  # Sourced: set up here; teardown when this shell exits.
  if lanxian_wine_env_start; then
    trap lanxian_wine_env_stop EXIT
  else
    return 1
  fi
else
  if [ $# -eq 0 ]; then
    echo "usage: $0 <command> [args...]" >&2
    exit 2
  fi
  _lx_child=
  _lx_on_signal() {
    trap - INT TERM HUP
    [ -n "$_lx_child" ] && kill -TERM "$_lx_child" 2>/dev/null && lx_wait_gone "$_lx_child" 50
    lanxian_wine_env_stop
    exit "$1"
  }
  trap lanxian_wine_env_stop EXIT
  trap '_lx_on_signal 130' INT
  trap '_lx_on_signal 143' TERM
  trap '_lx_on_signal 129' HUP
  lanxian_wine_env_start || exit 1
  # In the background so a signal is handled at once, stdin kept.
  "$@" <&0 &
  _lx_child=$!
  wait "$_lx_child"
  rc=$?
  _lx_child=
  lanxian_wine_env_stop
  exit "$rc"
fi
