#!/usr/bin/env bash
# Usage: scripts/repeat-windows-tests.sh N [ctest args]
#
# Runs the Windows test programs of the existing build N times, each program on a desktop of its own as
# scripts/test.sh runs them, but with no second run of what failed: a case that fails once in N runs is
# counted, not forgiven. It prints, per failed case (GoogleTest's "[  FAILED  ] Suite.Case"), in how many
# of the runs it failed, and keeps the output of its first failure. A program that failed without naming
# a case (a time-out, a crash) is counted as "<program> (no case named)".
#
# Arguments after N go to ctest, e.g. `scripts/repeat-windows-tests.sh 20 -R 'vn_tests_app_shard5$'`.
# Every run's ctest log and the first failures are kept in build/repeat/ (emptied at the start).
set -euo pipefail
vn_root=$(cd "$(dirname "$0")/.." && pwd)
cd "$vn_root"

runs=${1:-}
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/repeat-windows-tests.sh N [ctest args]" >&2
  exit 2
fi
shift
if [ ! -f build/windows/CTestTestfile.cmake ]; then
  echo "repeat: no Windows build in build/windows (scripts/build-windows.sh makes it)" >&2
  exit 2
fi

# The booted prefix every desktop is copied from, made or brought up to date as scripts/test.sh does.
(source scripts/wine-env.sh && vn_wine_start && vn_wine_stop) >build/wine-prefix.log 2>&1 || {
  cat build/wine-prefix.log
  echo "repeat: the Wine prefix could not be made" >&2
  exit 1
}
source scripts/wine-env.sh
source scripts/wine-desktop.sh
export VN_WINE_TEMPLATE=$WINEPREFIX
trap vn_end_stray_desktops EXIT

out=build/repeat
rm -rf "$out"
mkdir -p "$out/first"
jobs=$(nproc)

# Splits one ctest log into the failed programs' outputs (ctest prints a failed program's output after
# its "***Failed" or "***Timeout" line, up to the next result line) and writes, for each, the program's
# name, then one line per failed case with the case's own lines before it (back to the previous case's
# result line) into files named by case in the given folder.
split_failures() {
  local log=$1 folder=$2
  awk -v folder="$folder" '
    function flush_program(   i, named, start, file, name) {
      if (program == "") return
      named = 0
      start = 1
      for (i = 1; i <= n; i++) {
        if (lines[i] ~ /^\[  FAILED  \] [A-Za-z0-9_\/]+\.[A-Za-z0-9_\/]+( \(|$)/) {
          name = lines[i]
          sub(/^\[  FAILED  \] /, "", name)
          sub(/ .*/, "", name)
          if (!(name in seen)) {
            seen[name] = 1
            print name
            file = folder "/" name ".txt"
            print "program: " program > file
            for (j = start; j <= i; j++) print lines[j] > file
            close(file)
          }
          named = 1
          start = i + 1
        } else if (lines[i] ~ /: Skipped$/) {
          start = i + 2  # and the reason on the line after
        } else if (lines[i] ~ /^\[       OK \]|^\[==========\]/) {
          start = i + 1
        }
      }
      if (!named) {
        name = program " (no case named)"
        print name
        file = folder "/" program ".txt"
        print "program: " program " (" status ")" > file
        for (i = 1; i <= n; i++) print lines[i] > file
        close(file)
      }
      program = ""
      n = 0
      delete seen
    }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      flush_program()
      if ($0 ~ /\*\*\*|Not Run|Exception/) {
        program = $0
        sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", program)
        status = program
        sub(/ .*/, "", program)
        sub(/^[^ ]+ [. ]*/, "", status)
      }
      next
    }
    /^ *Start +[0-9]+: |^[0-9]+% tests passed|^The following tests FAILED:/ { flush_program(); next }
    program != "" { lines[++n] = $0 }
    END { flush_program() }
  ' "$log"
}

declare -A failed_runs=()
for run in $(seq 1 "$runs"); do
  log="$out/run-$run.log"
  status=0
  ctest --test-dir build/windows --output-on-failure --test-output-size-failed 4000000 --parallel "$jobs" "$@" \
    >"$log" 2>&1 || status=$?
  vn_end_stray_desktops
  mkdir -p "$out/run-$run"
  mapfile -t cases < <(split_failures "$log" "$out/run-$run")
  for name in "${cases[@]}"; do
    failed_runs[$name]=$(( ${failed_runs[$name]:-0} + 1 ))
    safe=${name// /_}
    [ -e "$out/first/$safe.txt" ] || cp "$out/run-$run/${name%% (no case named)}.txt" "$out/first/$safe.txt"
  done
  echo "run $run of $runs: ctest exit $status, ${#cases[@]} failed case(s)${cases[*]:+: ${cases[*]}}"
done

echo
if [ ${#failed_runs[@]} -eq 0 ]; then
  echo "no case failed in $runs runs"
  exit 0
fi
echo "failed runs (of $runs)  case  (first failure's output)"
for name in "${!failed_runs[@]}"; do
  printf '%5d  %s  (%s)\n' "${failed_runs[$name]}" "$name" "$out/first/${name// /_}.txt"
done | sort -k1,1nr -k2
exit 1
