# Sourced by wine-run.sh and test.sh: the pieces of a desktop of one's own under Wine.

# Copies a booted prefix that no wineserver is using. The system folders' files (about 670 MB of DLLs that
# Wine only reads) become hard links, everything else (the registry, the user's folders) a real copy, so
# the copy takes a fraction of a second and nothing written in it reaches the template.
vn_copy_prefix() {
  local from=$1 to=$2
  mkdir -p "$to" || return 1
  tar -C "$from" --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/winsxs -cf - . |
    tar -C "$to" -xf - || return 1
  local shared
  for shared in drive_c/windows/system32 drive_c/windows/winsxs; do
    [ -d "$from/$shared" ] && { cp -al "$from/$shared" "$to/$shared" || return 1; }
  done
  return 0
}

# Starts an Xvfb display of the size the tests expect on the first free display number; sets vn_display
# (":N") and vn_display_pid. The display number file lives in the given folder.
vn_start_display() {
  local folder=$1
  rm -f "$folder/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$folder/display" >/dev/null 2>&1 </dev/null &
  vn_display_pid=$!
  echo "$vn_display_pid" >"$folder/xvfb.pid"
  local i
  for i in $(seq 1 100); do
    if [ -s "$folder/display" ]; then
      vn_display=":$(head -n 1 "$folder/display")"
      return 0
    fi
    kill -0 "$vn_display_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Ends the desktops whose runner has gone without ending them (killed at its time-out by ctest).
vn_end_stray_desktops() {
  local desk owner
  for desk in "${TMPDIR:-/tmp}"/vn-desktop.*; do
    [ -d "$desk" ] || continue
    owner=$(cat "$desk/owner" 2>/dev/null)
    [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null && continue
    [ -d "$desk/prefix" ] && WINEPREFIX="$desk/prefix" wineserver -k >/dev/null 2>&1
    [ -s "$desk/xvfb.pid" ] && kill "$(cat "$desk/xvfb.pid")" 2>/dev/null
    rm -rf "$desk"
  done
}
