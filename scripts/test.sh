#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs every test: the portable tests natively under
# AddressSanitizer and UBSan, then the Windows tests (portable ones again, Win32 ones and the end-to-end
# cases) under Wine, each test program on a virtual desktop of its own.
#
# Arguments go to both ctest runs, e.g. `scripts/test.sh -R vn_tests_app` runs the App programs alone
# (natively and under Wine), `scripts/test.sh -R 'vn_tests_app_shard2$'` one shard of them.
set -euo pipefail
vn_root=$(cd "$(dirname "$0")/.." && pwd)
cd "$vn_root"
started=$(date +%s)
phase() { echo "== $1 (at $(( $(date +%s) - started )) s)"; }

if [ "$(id -u)" = 0 ]; then
  scripts/setup.sh
else
  sudo scripts/setup.sh
fi

jobs=$(nproc)
# The two builds run side by side: each leaves cores idle while it links or cross-builds a library of its
# own. Beside them the booted Wine prefix is made (or brought up to date) once: every Windows test program
# runs in a copy of it, with a wineserver and a display of its own (scripts/wine-run.sh). The native tests
# run beside the rest of the Windows build; the Windows tests wait for that build and the prefix, so that
# no timing-sensitive case runs beside a compiler on every core.
mkdir -p build
windows_log=build/windows-build.log
scripts/build-windows.sh >"$windows_log" 2>&1 &
windows_build=$!
prefix_log=build/wine-prefix.log
(source scripts/wine-env.sh && vn_wine_start && vn_wine_stop) >"$prefix_log" 2>&1 &
prefix_job=$!
trap 'kill "$windows_build" "$prefix_job" 2>/dev/null || true' EXIT

# The Windows side is the longer of the two (its libraries are cross-built first), so the native build
# and its tests make way for it and take the cores it leaves.
phase "native build"
nice -n 10 scripts/build-native.sh
phase "native tests"
nice -n 10 ctest --test-dir build/native --output-on-failure --parallel "$jobs" "$@"

phase "Windows build (its output: $windows_log)"
if ! wait "$windows_build"; then
  tail -n 60 "$windows_log"
  echo "test: the Windows build failed" >&2
  exit 1
fi
tail -n 1 "$windows_log"

phase "Windows tests under Wine"
if ! wait "$prefix_job"; then
  cat "$prefix_log"
  echo "test: the Wine prefix could not be made" >&2
  exit 1
fi
trap - EXIT
source scripts/wine-env.sh
source scripts/wine-desktop.sh
export VN_WINE_TEMPLATE=$WINEPREFIX
trap vn_end_stray_desktops EXIT

# A desktop case that Wine loses under load (a hung case ended by the test watchdog, a window that never
# got the focus) fails its program; the programs that failed run once more, and both runs stay in the log.
# Those that passed only then are named at the end, so that a flake is seen at every run.
failed_log=build/windows/Testing/Temporary/LastTestsFailed.log
rm -f "$failed_log"
status=0
ctest --test-dir build/windows --output-on-failure --parallel "$jobs" "$@" || status=$?
retried=()
if [ $status -ne 0 ] && [ -s "$failed_log" ]; then
  mapfile -t first_failures < <(cut -d: -f2- "$failed_log")
  phase "Windows programs that failed, once more: ${first_failures[*]}"
  status=0
  ctest --test-dir build/windows --output-on-failure --parallel "$jobs" --rerun-failed || status=$?
  still_failing=()
  [ $status -ne 0 ] && [ -s "$failed_log" ] && mapfile -t still_failing < <(cut -d: -f2- "$failed_log")
  for name in "${first_failures[@]}"; do
    [[ " ${still_failing[*]} " == *" $name "* ]] || retried+=("$name")
  done
fi
phase "done"
if [ ${#retried[@]} -gt 0 ]; then
  echo "passed on retry: ${retried[*]}"
else
  echo "passed on retry: none"
fi
exit $status
