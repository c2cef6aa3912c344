#!/usr/bin/env bash
# Runs a Windows test program with a serial device attached: a socat pseudo-terminal pair whose ends are
# the links build/serial-rig/com7 and build/serial-rig/com8, which the test prefix knows as COM7 and COM8
# (scripts/wine-env.sh registers them before the wineserver starts). The program talks to COM7 as the
# device under test and plays the device on COM8. It can pull the plug: a file "stop-request" in the rig
# folder ends socat (answered by "stopped"), "start-request" starts it again (answered by "started").
# VN_SERIAL_RIG tells the program the rig folder; without it the serial cases skip themselves.
set -u
vn_root=$(cd "$(dirname "$0")/.." && pwd)
rig="$vn_root/build/serial-rig"
mkdir -p "$rig"
rm -f "$rig"/stop-request "$rig"/start-request "$rig"/stopped "$rig"/started
# The running socat's id is kept in a file: the control loop, a subshell, starts and ends it.
pid_file="$rig/socat.pid"

start_socat() {
  rm -f "$rig/com7" "$rig/com8"
  socat pty,raw,echo=0,link="$rig/com7" pty,raw,echo=0,link="$rig/com8" </dev/null >/dev/null 2>&1 &
  echo $! >"$pid_file"
  local i
  for i in $(seq 1 100); do [ -e "$rig/com7" ] && [ -e "$rig/com8" ] && return 0; sleep 0.05; done
  return 1
}

stop_socat() {
  if [ -s "$pid_file" ]; then
    kill "$(cat "$pid_file")" 2>/dev/null
    rm -f "$pid_file"
  fi
}

control_loop() {
  while :; do
    if [ -e "$rig/stop-request" ]; then
      stop_socat
      rm -f "$rig/stop-request" "$rig/started"
      touch "$rig/stopped"
    fi
    if [ -e "$rig/start-request" ]; then
      start_socat
      rm -f "$rig/start-request" "$rig/stopped"
      touch "$rig/started"
    fi
    sleep 0.05
  done
}

start_socat || { echo "serial rig: socat did not start" >&2; exit 1; }
control_loop </dev/null >/dev/null 2>&1 &
control_pid=$!
export VN_SERIAL_RIG="$rig"
"$vn_root/scripts/wine-run.sh" "$@"
rc=$?
kill "$control_pid" 2>/dev/null
wait "$control_pid" 2>/dev/null
stop_socat
exit $rc
