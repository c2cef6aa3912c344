#!/usr/bin/env bash
# The measurements under Wine, on the optimised build users run (not tests: nothing here passes or fails
# on a time). Run it on a quiet machine. Prints one line per figure:
#   - the hook procedures' time per call at 1,000 input events a second;
#   - one keystroke's filter and list refresh in the list picker over 5,000 items;
#   - a hotkey's first typed character and an abbreviation's replacement, beside a bare low-level hook,
#     with no delay between typed characters and with 30 ms (VN_MEASURE_PRESSES presses each, 200 unless
#     given).
# Arguments go to the measuring program, e.g. --gtest_filter=ActionLatencyMeasure.* for the last alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/build-release.sh >/dev/null
cmake --build "${VN_RELEASE_BUILD:-$root/build/release}" --target vn_measure --parallel "$(nproc)" >/dev/null
# The booted prefix is made once; the program runs on a desktop of its own, as every test program does.
(source scripts/wine-env.sh && vn_wine_start && vn_wine_stop) >/dev/null 2>&1
export VN_WINE_TEMPLATE=$root/build/wine-prefix
export VN_TEST_CASE_LIMIT_SECONDS=3600  # the measuring cases take minutes
filter='HookLatencyWin32.*:ScriptPromptsWin32.FilterOverFiveThousandLongItems:ActionLatencyMeasure.*'
scripts/wine-run.sh "${VN_RELEASE_BUILD:-$root/build/release}/bin/vn_measure.exe" --gtest_also_run_disabled_tests \
                    --gtest_filter="$filter" "$@"
