# Sourced by the run and test scripts: a Wine prefix set to Windows 10 in the build tree, a display
# (Xvfb when none is set) and a persistent wineserver. Call vn_wine_start, and vn_wine_stop when done.
vn_root=${vn_root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$vn_root/build/wine-prefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Wine's menu builder and the recycle bin write under XDG_DATA_HOME: keep them in the build tree.
export XDG_DATA_HOME=${XDG_DATA_HOME_FOR_WINE:-$vn_root/build/xdg-data}
mkdir -p "$XDG_DATA_HOME"
vn_xvfb_pid=

source "$vn_root/scripts/wine-command.sh"

vn_wine_start() {
  if [ -z "${DISPLAY:-}" ]; then
    local n
    for n in 96 97 98 99 100 101 102 103; do
      if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then break; fi
    done
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    vn_xvfb_pid=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
  if [ ! -f "$WINEPREFIX/.vn-ready" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    "${vn_no_aslr[@]}" wineboot -i >/dev/null 2>&1
    wineserver -w
    "${vn_no_aslr[@]}" winecfg -v win10 >/dev/null 2>&1
    # Without a window manager Wine waits about two seconds at the exit of every process that showed
    # a window unless its windows are unmanaged.
    vn_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.vn-ready"
  fi
  # The serial tests' device: COM7 and COM8 are the two ends of the socat pair that scripts/serial-rig.sh
  # makes. Wine learns its ports only when the wineserver starts, so they are registered before that.
  local rig="$vn_root/build/serial-rig"
  if [ "$(cat "$WINEPREFIX/.vn-serial-rig" 2>/dev/null)" != "$rig" ]; then
    vn_wine reg add 'HKLM\Software\Wine\Ports' /v COM7 /t REG_SZ /d "$rig/com7" /f >/dev/null 2>&1
    vn_wine reg add 'HKLM\Software\Wine\Ports' /v COM8 /t REG_SZ /d "$rig/com8" /f >/dev/null 2>&1
    wineserver -k; wineserver -w
    echo "$rig" >"$WINEPREFIX/.vn-serial-rig"
  fi
  # A crashed thread otherwise opens the debugger's dialog, which nobody answers under Xvfb: the process
  # would hang until a time-out. Without the dialog the backtrace goes to the output and the process ends.
  if ! grep -q '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg" 2>/dev/null; then
    vn_wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  fi
  # Windows' own faces for Japanese, Korean and Chinese user interfaces are not in Wine: WenQuanYi Micro
  # Hei (fonts-wqy-microhei: Chinese, kana and Hangul in one small file) stands in for them, so those
  # dialogs have their glyphs.
  if ! grep -q '"Yu Gothic UI"="WenQuanYi Micro Hei"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    local face
    for face in "Yu Gothic UI" "Malgun Gothic" "Microsoft YaHei UI" "Microsoft JhengHei UI"; do
      vn_wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
    done
  fi
  wineserver -p >/dev/null 2>&1 || true
}

vn_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ -n "$vn_xvfb_pid" ]; then
    kill "$vn_xvfb_pid" 2>/dev/null || true
    wait "$vn_xvfb_pid" 2>/dev/null || true
    unset DISPLAY
  fi
}
