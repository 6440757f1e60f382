#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that the installed copy
# is whole: programs, help, shipped settings, desktop entry and icon, manual
# pages and completion, and that the installed tool runs and the entry's
# command names the installed program.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
for file in bin/snipview bin/snipview-cli share/snipview/help/page_7.html share/snipview/snipview.ini \
            share/applications/snipview.desktop share/icons/hicolor/scalable/apps/snipview.svg \
            share/man/man1/snipview.1.gz share/man/man1/snipview-cli.1.gz \
            share/bash-completion/completions/snipview-cli; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
desktop="$prefix/share/applications/snipview.desktop"
grep -qx 'Categories=Graphics;Science;' "$desktop" || { echo "desktop entry lacks its categories"; exit 1; }
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$command" ] || { echo "the entry's command \"$command\" is not an installed program"; exit 1; }
output=$("$prefix/bin/snipview-cli" info "$prefix/share/snipview/sample.png")
[ "$output" = "Size: 1280* 800" ] || { echo "installed tool printed: $output"; exit 1; }
echo "installed copy complete"
