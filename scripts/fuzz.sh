#!/usr/bin/env bash
# Runs every fuzz target in fuzz/ for the given number of seconds of CPU time each (default 60), several
# at once up to the number of cores, each on a fresh copy of its corpus (fuzz/corpus/<name>, empty when
# there is none) with its dictionary (fuzz/<name>.dict) when it has one. Prints one line per target, with
# its CPU time, and exits non-zero when any target found a crash, a leak or a hang; the input that did it
# is kept beside the target's log in build/fuzz/run/<name>/. Names after the seconds (without "fuzz_") run
# those targets alone, so that long runs can be split: `scripts/fuzz.sh 3600 console_state steps`.
# FUZZ_JOBS caps how many run at once (default: one per core), so that a long run can leave cores to other
# work.
#   [FUZZ_JOBS=n] scripts/fuzz.sh [seconds [target...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
case "$seconds" in
  ''|*[!0-9]*|0) echo "usage: scripts/fuzz.sh [seconds [target...]]  (seconds: a whole number above 0)" >&2; exit 2 ;;
esac
[ $# -gt 0 ] && shift

mkdir -p "$root/build/fuzz"
if ! "$root/scripts/build-fuzz.sh" >"$root/build/fuzz/build.log" 2>&1; then
  tail -n 30 "$root/build/fuzz/build.log" >&2
  echo "fuzz: the build failed (whole log: build/fuzz/build.log)" >&2
  exit 2
fi

run=$root/build/fuzz/run
targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do
    name=${name#fuzz_}
    [ -f "$root/fuzz/$name.cpp" ] || { echo "fuzz: no target $name in fuzz/" >&2; exit 2; }
    targets+=("$name")
  done
else
  for source in "$root"/fuzz/*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets in fuzz/" >&2; exit 2; }

# One target: a fresh copy of the corpus, then libFuzzer until it has had the given seconds of CPU time:
# on a machine shared with other work, a wall-clock deadline would give some targets far less. libFuzzer's
# own deadline, at four times that, only backs the watch up. An input that takes longer than a minute is
# reported as a hang rather than left to stall the run.
fuzz_one() {
  local name=$1 dir=$run/$1
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  if [ -d "$root/fuzz/corpus/$name" ]; then cp -R "$root/fuzz/corpus/$name/." "$dir/corpus/"; fi
  local options=(-max_total_time="$((seconds * 4))" -timeout=60 -print_final_stats=1 -artifact_prefix="$dir/")
  if [ -f "$root/fuzz/$name.dict" ]; then options+=(-dict="$root/fuzz/$name.dict"); fi
  "$root/build/fuzz/bin/fuzz_$name" "${options[@]}" "$dir/corpus" >"$dir/log" 2>&1 &
  local pid=$! used=0 now interrupted=0 status=0
  while kill -0 "$pid" 2>/dev/null; do
    now=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null) && used=$now
    if [ "$used" -ge "$budget_ticks" ]; then
      kill -INT "$pid" 2>/dev/null && interrupted=1
      break
    fi
    sleep 5
  done
  wait "$pid" || status=$?
  # Interrupted, libFuzzer prints its final statistics and ends with exit code 72.
  [ $interrupted -eq 1 ] && [ $status -eq 72 ] && status=0
  echo $((used / ticks)) >"$dir/cpu"
  echo "$status" >"$dir/status"
}

ticks=$(getconf CLK_TCK)
budget_ticks=$((seconds * ticks))
jobs_max=${FUZZ_JOBS:-$(nproc)}
case "$jobs_max" in
  ''|*[!0-9]*|0) echo "fuzz: FUZZ_JOBS must be a whole number above 0" >&2; exit 2 ;;
esac
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  fuzz_one "$name" &
done
wait

found=0
for name in "${targets[@]}"; do
  dir=$run/$name
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -n 1 | cut -d' ' -f2)
  finding=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | head -n 1)
  status=$(cat "$dir/status")
  cpu=$(cat "$dir/cpu" 2>/dev/null || true)
  if [ -n "$finding" ]; then
    echo "fuzz_$name: ${runs:-?} runs, cov ${cov:-?}, cpu ${cpu:-?} s, FOUND $finding (log: $dir/log)"
    found=1
  elif [ "$status" != 0 ]; then
    echo "fuzz_$name: ${runs:-?} runs, cov ${cov:-?}, cpu ${cpu:-?} s, FAILED with exit code $status (log: $dir/log)"
    found=1
  else
    echo "fuzz_$name: ${runs:-?} runs, cov ${cov:-?}, cpu ${cpu:-?} s, clean"
  fi
done
exit "$found"
