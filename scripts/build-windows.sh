#!/usr/bin/env bash
# Windows test build (mingw-w64): the test executables in build/windows/bin, Debug with line tables only
# (-g1): backtraces name functions and lines, and compiling takes a quarter less than with -g. Vantrel.exe
# beside them is the optimised one users run, which this build makes in build/release (build-release.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VN_WINDOWS_BUILD:-$root/build/windows}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DVN_PROGRAM_BUILD="${VN_RELEASE_BUILD:-$root/build/release}" >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
