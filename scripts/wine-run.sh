#!/usr/bin/env bash
# Runs a Windows test executable under Wine for ctest. Wine may start long-lived helper processes
# (the desktop, services) that inherit the standard handles of whatever process made them needed; if
# those were ctest's pipes, ctest would wait for them until its time-out. The output goes through a
# file instead, printed when the test program ends.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
# Wine's own launcher notices go to stderr in the same file; drop the known harmless one.
grep -v -e 'wine32 is missing' -e 'multiarch needs to be enabled' -e 'dpkg --add-architecture' \
        -e 'apt-get install wine32' "$out"
exit $rc
