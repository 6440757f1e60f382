#!/usr/bin/env bash
# Installs what is missing, builds, and starts Snipview on the given images
# (on the bundled sample when none is given).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh

if [ $# -eq 0 ]; then
  set -- resources/sample.png
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): showing the"
  echo "headless tool instead. Run ./run.sh from a desktop session to open the window."
  demo() {
    echo "\$ build/snipview-cli $*"
    build/snipview-cli "$@" || true
    echo
  }
  demo info "$1"
  if [ "$1" = resources/sample.png ]; then
    demo snr --crop 625,205,65,65 "$1"        # the chart's first patch
    demo sfr --crop 409,327,83,195 "$1"       # the right edge of the tilted square
    demo mtf --crop 409,327,83,195 "$1"
    demo --crop 600,180,639,431 colorchecker --no-save "$1"   # the colour chart
  fi
  exit 0
fi
exec build/snipview "$@"
