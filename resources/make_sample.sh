#!/usr/bin/env bash
# Draws resources/sample.png: a slanted dark square (edges about 5 degrees off
# the axes) for the sharpness measurements and a 24-patch colour chart with
# the published sRGB values of the X-Rite ColorChecker Classic, lightly blurred.
# Needs ImageMagick (convert); the committed picture makes running it unnecessary.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 1280x800 'xc:rgb(205,205,205)' \
  -draw 'fill rgb(20,20,20) rectangle 600,180 1238,610' \
  -draw 'fill rgb(115,82,68) rectangle 614,194 703,283' \
  -draw 'fill rgb(194,150,130) rectangle 718,194 807,283' \
  -draw 'fill rgb(98,122,157) rectangle 822,194 911,283' \
  -draw 'fill rgb(87,108,67) rectangle 926,194 1015,283' \
  -draw 'fill rgb(133,128,177) rectangle 1030,194 1119,283' \
  -draw 'fill rgb(103,189,170) rectangle 1134,194 1223,283' \
  -draw 'fill rgb(214,126,44) rectangle 614,298 703,387' \
  -draw 'fill rgb(80,91,166) rectangle 718,298 807,387' \
  -draw 'fill rgb(193,90,99) rectangle 822,298 911,387' \
  -draw 'fill rgb(94,60,108) rectangle 926,298 1015,387' \
  -draw 'fill rgb(157,188,64) rectangle 1030,298 1119,387' \
  -draw 'fill rgb(224,163,46) rectangle 1134,298 1223,387' \
  -draw 'fill rgb(56,61,150) rectangle 614,402 703,491' \
  -draw 'fill rgb(70,148,73) rectangle 718,402 807,491' \
  -draw 'fill rgb(175,54,60) rectangle 822,402 911,491' \
  -draw 'fill rgb(231,199,31) rectangle 926,402 1015,491' \
  -draw 'fill rgb(187,86,149) rectangle 1030,402 1119,491' \
  -draw 'fill rgb(8,133,161) rectangle 1134,402 1223,491' \
  -draw 'fill rgb(243,243,242) rectangle 614,506 703,595' \
  -draw 'fill rgb(200,200,200) rectangle 718,506 807,595' \
  -draw 'fill rgb(160,160,160) rectangle 822,506 911,595' \
  -draw 'fill rgb(122,122,121) rectangle 926,506 1015,595' \
  -draw 'fill rgb(85,85,85) rectangle 1030,506 1119,595' \
  -draw 'fill rgb(52,52,52) rectangle 1134,506 1223,595' \
  -draw 'fill rgb(30,30,30) polygon 143.64,237.50 442.50,263.64 416.36,562.50 117.50,536.36' \
  -blur 0x1.0 -depth 8 -type TrueColor -define png:color-type=2 sample.png
