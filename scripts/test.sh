#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs every test: the portable tests natively under
# AddressSanitizer and UBSan, then the Windows tests (portable ones again, Win32 ones and the end-to-end
# cases) under Wine on a virtual display.
set -euo pipefail
vn_root=$(cd "$(dirname "$0")/.." && pwd)
cd "$vn_root"

if [ "$(id -u)" = 0 ]; then
  scripts/setup.sh
else
  sudo scripts/setup.sh
fi

jobs=$(nproc)
# The two builds run side by side: each leaves cores idle while it links or cross-builds a library of its
# own. The tests wait for both, so that no timing-sensitive case runs beside a compiler on every core.
mkdir -p build
windows_log=build/windows-build.log
scripts/build-windows.sh >"$windows_log" 2>&1 &
windows_build=$!
trap 'kill "$windows_build" 2>/dev/null || true' EXIT

echo "== native build"
scripts/build-native.sh
echo "== Windows build (its output: $windows_log)"
if ! wait "$windows_build"; then
  tail -n 60 "$windows_log"
  echo "test: the Windows build failed" >&2
  exit 1
fi
tail -n 1 "$windows_log"
trap - EXIT

echo "== native tests"
ctest --test-dir build/native --output-on-failure --parallel "$jobs"

echo "== Windows tests under Wine"
source scripts/wine-env.sh
trap vn_wine_stop EXIT
vn_wine_start
# A desktop case that Wine loses under load (a hung case ended by the test watchdog, a window that never
# got the focus) fails its program; that program alone runs once more, and both runs stay in the log.
ctest --test-dir build/windows --output-on-failure --parallel "$jobs" --repeat until-pass:2
