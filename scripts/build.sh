#!/usr/bin/env bash
# Configures (once) and builds Snipview in Release into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths inside the folder count relative for ccache, so that copies of the
# tree in other folders share its cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j2
