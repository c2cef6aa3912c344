#!/usr/bin/env bash
# Native clang build of the libFuzzer targets in fuzz/ (with ASan and UBSan): build/fuzz/bin/fuzz_<name>.
# Run one for a while with: build/fuzz/bin/fuzz_<name> -max_total_time=120 <corpus folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVN_SANITIZE=ON -DVN_BUILD_FUZZERS=ON >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
