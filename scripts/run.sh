#!/usr/bin/env bash
# Installs what is missing, builds Vantrel.exe (optimised, as users run it) and starts it under Wine (on a
# virtual display when no display is set). The program runs until it is closed; Ctrl+C ends it and the Wine session.
set -euo pipefail
vn_root=$(cd "$(dirname "$0")/.." && pwd)
cd "$vn_root"
if [ "$(id -u)" = 0 ]; then scripts/setup.sh; else sudo scripts/setup.sh; fi
scripts/build-release.sh
source scripts/wine-env.sh
trap vn_wine_stop EXIT
vn_wine_start
echo "Vantrel is running under Wine on display $DISPLAY; close it or press Ctrl+C to end."
vn_wine build/release/bin/Vantrel.exe "$@" 2> >(grep -v -e 'wine32' -e 'multiarch' -e 'i386' -e 'apt-get install' >&2)
