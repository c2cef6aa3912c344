#!/usr/bin/env bash
# Runs a Windows test program under Wine (through wine-run.sh) with a sound server of its own: a
# PulseAudio daemon with one null sink, started here and stopped by its process id when the program
# ends, and a recording of the sink's monitor that the tests read to hear what was played. The tones
# the tests play are made here too (sox, lame).
#
# The program learns about the rig from its environment:
#   PULSE_SERVER               the server's socket (Wine's audio driver reads it in every process)
#   VN_AUDIO_RIG_RECORDING     the monitor recording: raw signed 16-bit little-endian, 44,100 Hz, mono
#   VN_AUDIO_RIG_FILES         a folder with tone440.wav, tone1000.mp3 and tone660.mp3 (3 s each)
#   VN_AUDIO_RIG_UNAVAILABLE   set in place of the others, with the reason, when the rig cannot start:
#                              the tests that need it then skip and say why.
set -u
here=$(cd "$(dirname "$0")" && pwd)
rig=$(mktemp -d "${TMPDIR:-/tmp}/vn-audio-rig.XXXXXX")
pulse_pid=
parec_pid=

stop_rig() {
  [ -n "$parec_pid" ] && kill "$parec_pid" 2>/dev/null && wait "$parec_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
  rm -rf "$rig"
}
trap stop_rig EXIT

# Wine serves the Unix root as drive Z:.
windows_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }

# Sets reason when the rig cannot be had.
start_rig() {
  local tool
  for tool in pulseaudio pactl parec sox lame; do
    command -v "$tool" >/dev/null || { reason="$tool is not installed (scripts/setup.sh installs it)"; return; }
  done
  mkdir -p "$rig/home" "$rig/files"
  # The daemon writes its cookie under HOME; keep it and the rest of its state in the rig's folder.
  HOME="$rig/home" PULSE_RUNTIME_PATH="$rig/runtime" PULSE_STATE_PATH="$rig/state" PULSE_CONFIG_PATH="$rig/config" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 \
      -L "module-native-protocol-unix socket=$rig/native auth-anonymous=1" \
      -L "module-null-sink sink_name=nullsink" >"$rig/pulse.log" 2>&1 </dev/null &
  pulse_pid=$!
  local i
  for i in $(seq 1 100); do
    HOME="$rig/home" PULSE_SERVER="unix:$rig/native" pactl info >/dev/null 2>&1 && break
    if ! kill -0 "$pulse_pid" 2>/dev/null; then
      pulse_pid=
      reason="the sound server ended at start: $(grep -v '^W:' "$rig/pulse.log" | tail -n 2 | tr '\n' ' ')"
      return
    fi
    sleep 0.1
  done
  HOME="$rig/home" PULSE_SERVER="unix:$rig/native" pactl info >/dev/null 2>&1 ||
    { reason="the sound server did not answer within 10 s"; return; }
  sox -n -r 44100 -c 2 "$rig/files/tone440.wav" synth 3 sine 440 vol 0.5 &&
    sox -n -r 44100 -c 2 "$rig/files/tone1000.wav" synth 3 sine 1000 vol 0.5 &&
    sox -n -r 44100 -c 2 "$rig/files/tone660.wav" synth 3 sine 660 vol 0.5 &&
    lame --quiet "$rig/files/tone1000.wav" "$rig/files/tone1000.mp3" &&
    lame --quiet "$rig/files/tone660.wav" "$rig/files/tone660.mp3" ||
    { reason="the test tones could not be made with sox and lame"; return; }
  HOME="$rig/home" PULSE_SERVER="unix:$rig/native" \
    parec -d nullsink.monitor --raw --format=s16le --rate=44100 --channels=1 --latency-msec=20 \
      >"$rig/monitor.raw" 2>"$rig/parec.log" </dev/null &
  parec_pid=$!
}

reason=
start_rig
if [ -z "$reason" ]; then
  export PULSE_SERVER="unix:$rig/native"
  export VN_AUDIO_RIG_RECORDING="$(windows_path "$rig/monitor.raw")"
  export VN_AUDIO_RIG_FILES="$(windows_path "$rig/files")"
  unset VN_AUDIO_RIG_UNAVAILABLE
else
  echo "with-audio-rig: no sound server: $reason"
  export VN_AUDIO_RIG_UNAVAILABLE="$reason"
fi
"$here/wine-run.sh" "$@"
exit $?
