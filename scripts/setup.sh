#!/usr/bin/env bash
# Installs everything both builds and the tests need on a Debian 12 machine. Run as root; safe to
# run again (each step checks before it acts).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang lld
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 fonts-wine fonts-manrope xvfb x11-utils imagemagick socat
  libtomlplusplus-dev libpcre2-dev googletest libgtest-dev libbenchmark-dev
  dpkg-dev
  # Glyphs for the Japanese, Korean and Chinese texts (Wine has none of Windows' own faces for them).
  fonts-wqy-microhei
  # The sound tests: a sound server with a recorder of its own, the tones they play, and the
  # codecs through which Wine's MCI plays MP3 files.
  pulseaudio pulseaudio-utils gstreamer1.0-plugins-base gstreamer1.0-plugins-good sox lame
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# The Windows build cross-compiles PCRE2 from Debian's own source package, so a deb-src entry
# for the archive the machine already uses must exist.
src_list=/etc/apt/sources.list.d/vantrel-debian-src.sources
need_update=0
if [ ! -f "$src_list" ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  if [ -z "$uri" ]; then
    uri=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  fi
  [ -n "$uri" ] || { echo "setup: no Debian archive URI found" >&2; exit 1; }
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$uri" > "$src_list"
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi
echo "setup: packages ready"
