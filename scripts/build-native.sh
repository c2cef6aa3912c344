#!/usr/bin/env bash
# Native build of the portable code and its tests, under AddressSanitizer and UBSan: build/native. Line
# tables only (-g1): the sanitizers' reports name functions and lines. Clang, as for the fuzz targets: it
# compiles the sanitized code in half the time GCC takes. A folder configured for another compiler is
# configured again from scratch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VN_NATIVE_BUILD:-$root/build/native}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 \
        -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVN_SANITIZE=ON >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
