#!/usr/bin/env bash
# Draws the two splash pictures (480x300 PNG, light and dark) from shapes with ImageMagick. The texts
# (title, tagline, status, version) are drawn by the program on top, so the left column and the footer
# are kept calm. Run after changing the design; the PNGs are committed.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/src/Resources/Splash
convert=/usr/bin/convert   # the real ImageMagick (apt package imagemagick)

# One stroke of a drawn gesture (twice the final size; the picture is scaled down at the end).
trail='M 560,400 C 610,120 700,70 742,190 S 830,420 900,150'
points='570,352 598,246 640,160 700,130 736,170 760,262 800,336 846,318 880,230'

draw() {  # $1 file, $2 background from, $3 background to, $4 halo, $5 ring, $6 accent, $7 soft accent, $8 rule, $9 dot
  local dots=()
  for p in $points; do dots+=(-draw "circle ${p} ${p%,*},$(( ${p#*,} + 5 ))"); done
  "$convert" -size 960x600 -define gradient:angle=135 "gradient:$2-$3" \
    -fill "$4" -draw 'circle 800,180 800,520' \
    -fill none -stroke "$5" -strokewidth 3 -draw 'circle 800,180 800,470' \
    -draw 'circle 800,180 800,420' \
    -stroke "$7" -strokewidth 30 -draw "stroke-linecap round stroke-linejoin round path '$trail'" \
    -stroke "$6" -strokewidth 12 -draw "stroke-linecap round stroke-linejoin round path '$trail'" \
    -stroke none -fill "$9" "${dots[@]}" \
    -fill "$6" -draw 'circle 560,400 560,420' -fill "$2" -draw 'circle 560,400 560,410' \
    -fill "$6" -draw 'polygon 900,118 926,178 872,166' \
    -stroke "$8" -strokewidth 2 -draw 'line 80,488 892,488' \
    -resize 480x300 -alpha off -depth 8 -strip -define png:exclude-chunks=date,time "PNG24:$1"
}

draw "$out/SplashLight.png" '#fcfdff' '#e7edf6' '#eef3fb' '#dfe7f3' '#2c7be5' '#2c7be533' '#dde3ec' '#ffffff'
draw "$out/SplashDark.png" '#16191f' '#1f252e' '#1b212a' '#262e3a' '#4c93f5' '#4c93f533' '#2a313b' '#cfe0fb'
