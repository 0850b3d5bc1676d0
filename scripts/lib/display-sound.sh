# A private X display and a private sound server, for scripts/run.sh and
# tests/wine-env.sh.  Sourced; defines functions only.

# Waits up to $2 tenths of a second for process $1 to end.
lx_wait_gone() {
  local pid=$1 n=${2:-50}
  while [ "$n" -gt 0 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1; n=$((n - 1))
  done
  ! kill -0 "$pid" 2>/dev/null
}

# Ends process $1 (TERM, then KILL) and reaps it; nothing for an empty id.
lx_kill_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  kill -TERM "$pid" 2>/dev/null
  if ! lx_wait_gone "$pid" 50; then
    kill -KILL "$pid" 2>/dev/null
    lx_wait_gone "$pid" 20
  fi
  wait "$pid" 2>/dev/null
  return 0
}

# Starts Xvfb on a free display, its output in $1.  On success exports DISPLAY
# and sets LX_XVFB_PID; on failure LX_XVFB_PID is empty and it returns 1.
lx_start_xvfb() {
  local log=$1 tries=0 n d
  LX_XVFB_PID=
  while [ $tries -lt 20 ]; do
    tries=$((tries + 1))
    n=$((50 + RANDOM % 50))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$log" 2>&1 &
    LX_XVFB_PID=$!
    for d in $(seq 50); do
      kill -0 "$LX_XVFB_PID" 2>/dev/null || break
      if [ -S "/tmp/.X11-unix/X$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    # Lost a race for that display, or it did not come up: try another.
    lx_kill_pid "$LX_XVFB_PID"
    LX_XVFB_PID=
  done
  return 1
}

# Starts a PulseAudio daemon of its own in folder $1 (log: $1/pulseaudio.log)
# whose default sink is a null sink and default source that sink's monitor,
# so plain waveIn records what was played.  On success exports PULSE_SERVER
# and sets LX_PULSE_PID; on failure returns 1 (LX_PULSE_PID may still be set:
# the caller stops it).
lx_start_null_sink() {
  local dir=$1 sock i
  mkdir -p "$dir/runtime" "$dir/home" && chmod 700 "$dir/runtime"
  sock=$dir/native
  # No display and no session bus for it: nothing to autolaunch.
  env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: \
  HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime XDG_CONFIG_HOME=$dir/home \
  PULSE_RUNTIME_PATH=$dir/runtime PULSE_STATE_PATH=$dir/home \
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
      --load="module-null-sink sink_name=null" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$sock" \
      >"$dir/pulseaudio.log" 2>&1 </dev/null &
  LX_PULSE_PID=$!
  export PULSE_SERVER=unix:$sock
  for i in $(seq 100); do
    kill -0 "$LX_PULSE_PID" 2>/dev/null || break
    if LC_ALL=C pactl info >/dev/null 2>&1; then
      if LC_ALL=C pactl set-default-sink null \
         && LC_ALL=C pactl set-default-source null.monitor \
         && LC_ALL=C pactl info 2>/dev/null | grep -qx 'Default Sink: null'; then
        return 0
      fi
      # The sink can lag the daemon's first answer: try again until the deadline.
    fi
    sleep 0.1
  done
  return 1
}
