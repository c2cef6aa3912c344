#!/usr/bin/env bash
# Runs a Windows test executable under Wine for ctest.
#
# With VN_WINE_TEMPLATE set to a booted prefix (scripts/test.sh sets it), the program gets a desktop of its
# own: a copy of that prefix with its own wineserver and its own Xvfb display, and a folder of its own to run
# from, all ended with the program.
# One wineserver is one desktop (windows, focus, hooks, the clipboard, named objects, the user locale), so
# programs that move the focus, type or change the locale run side by side without meeting. Without it,
# the program runs in the current WINEPREFIX on the current DISPLAY.
#
# Wine may start long-lived helper processes (the desktop, services) that inherit the standard handles of
# whatever process made them needed; if those were ctest's pipes, ctest would wait for them until its
# time-out. The output goes through a file instead, printed when the test program ends.
set -u
vn_root=$(cd "$(dirname "$0")/.." && pwd)
source "$vn_root/scripts/wine-command.sh"
desk=
xvfb_pid=

end_desktop() {
  [ -n "$desk" ] || return 0
  WINEPREFIX="$desk/prefix" wineserver -k >/dev/null 2>&1
  WINEPREFIX="$desk/prefix" wineserver -w >/dev/null 2>&1
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$desk"
}

if [ -n "${VN_WINE_TEMPLATE:-}" ]; then
  desk=$(mktemp -d "${TMPDIR:-/tmp}/vn-desktop.XXXXXX")
  echo $$ >"$desk/owner"
  trap end_desktop EXIT
  trap 'exit 143' TERM INT
  source "$vn_root/scripts/wine-desktop.sh"
  vn_copy_prefix "$VN_WINE_TEMPLATE" "$desk/prefix" || { echo "wine-run: the prefix could not be copied" >&2; exit 1; }
  export WINEPREFIX="$desk/prefix"
  export XDG_DATA_HOME="$desk/xdg-data"
  mkdir -p "$XDG_DATA_HOME"
  vn_start_display "$desk" || { echo "wine-run: Xvfb did not start" >&2; exit 1; }
  xvfb_pid=$vn_display_pid
  export DISPLAY=$vn_display
  wineserver -p >/dev/null 2>&1 </dev/null
  # The program runs from a folder of its own, of links to the programs and libraries beside it. Its cases
  # write beside it (the in-process controller's portable configuration, plugin copies named by process
  # id): two entries of one program, each on its desktop, would share those files, and each wineserver
  # hands out the same process ids.
  if [ $# -gt 0 ] && [[ "$1" == *.exe ]] && [ -f "$1" ]; then
    program_folder=$(cd "$(dirname "$1")" && pwd)
    mkdir "$desk/bin"
    for entry in "$program_folder"/*.exe "$program_folder"/*.dll "$program_folder"/*.License.txt; do
      [ -e "$entry" ] && ln -s "$entry" "$desk/bin/"
    done
    program="$desk/bin/$(basename "$1")"
    shift
    set -- "$program" "$@"
  fi
fi

out=$(mktemp)
vn_wine "$@" >"$out" 2>&1 </dev/null
rc=$?
# Wine's own launcher notices go to stderr in the same file; drop the known harmless one.
grep -v -e 'wine32 is missing' -e 'multiarch needs to be enabled' -e 'dpkg --add-architecture' \
        -e 'apt-get install wine32' "$out"
# A process that crashes after main returned (a destructor at exit) may end with exit code 0 under Wine,
# even when main returned a failure: the crash report Wine prints is what tells.
if grep -q -e '^Unhandled exception: ' -e '^wine: Unhandled ' "$out"; then
  echo "wine-run: a process crashed (Wine may end a process that crashes while exiting with exit code 0)" >&2
  [ $rc -ne 0 ] || rc=1
fi
rm -f "$out"
exit $rc
