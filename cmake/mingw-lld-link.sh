#!/usr/bin/env bash
# Link launcher of the Windows build: links with lld instead of GNU ld. GNU ld takes most of a minute for
# each Debug test program (a few hundred MB of objects with thousands of COMDAT sections); lld links the
# same objects in about a second. This GCC build always runs its configured GNU ld (-fuse-ld=lld is not
# honoured), so the launcher asks the driver for the exact link line it would run (-###: the startup
# objects, library folders and libraries of the posix thread model) and gives that line to ld.lld, which
# takes GNU ld's MinGW options. The LTO plugin options are GNU ld's own and are left out.
#
# Usage (CMake's <LANG>_LINKER_LAUNCHER): mingw-lld-link.sh <compiler> <link arguments...>
set -u
lld=$(command -v ld.lld) || exec "$@"

line=$("$@" -### 2>&1 | grep -E '^ [^ ]*collect2(\.exe)? ' | tail -n 1)
# The driver quotes arguments with " and escapes " \ and $ inside them; anything a shell would still run
# (a backquote) sends the link to the driver's own linker.
case "$line" in
  "" | *'`'*) exec "$@" ;;
esac
eval "collect=($line)" || exec "$@"

args=()
skip=0
for arg in "${collect[@]:1}"; do
  if [ $skip = 1 ]; then skip=0; continue; fi
  case "$arg" in
    -plugin) skip=1 ;;
    -plugin-opt=*) ;;
    *) args+=("$arg") ;;
  esac
done
exec "$lld" "${args[@]}"
