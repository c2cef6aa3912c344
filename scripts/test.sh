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
echo "== native build and tests"
scripts/build-native.sh
ctest --test-dir build/native --output-on-failure --parallel "$jobs"

echo "== Windows build and tests under Wine"
scripts/build-windows.sh
source scripts/wine-env.sh
trap vn_wine_stop EXIT
vn_wine_start
# A desktop case that Wine loses under load (a hung case ended by the test watchdog, a window that never
# got the focus) fails its program; that program alone runs once more, and both runs stay in the log.
ctest --test-dir build/windows --output-on-failure --parallel "$jobs" --repeat until-pass:2
