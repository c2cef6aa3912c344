#!/usr/bin/env bash
# Native build of the portable code and its tests, under AddressSanitizer and UBSan: build/native. Line
# tables only (-g1): the sanitizers' reports name functions and lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VN_NATIVE_BUILD:-$root/build/native}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVN_SANITIZE=ON >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
