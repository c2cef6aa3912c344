#!/usr/bin/env bash
# What users run: Vantrel.exe optimised (-O2) and stripped, in build/release/bin, with the editor's DLLs
# beside it. The Windows test build makes the same build in the same folder and starts its end-to-end
# cases on this exe; both cross-build PCRE2 and Scintilla once, into the test build's dependency folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VN_RELEASE_BUILD:-$root/build/release}
deps=${VN_WINDOWS_BUILD:-$root/build/windows}/deps
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DVN_DEPS_DIR="$deps" >/dev/null
fi
cmake --build "$build" --target Vantrel --parallel "$(nproc)"
