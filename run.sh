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
  echo "\$ build/snipview-cli info $1"
  exec build/snipview-cli info "$1"
fi
exec build/snipview "$@"
