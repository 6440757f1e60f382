#!/usr/bin/env bash
# Builds the Debian package from the build folder (cpack -G DEB) and checks
# it: its file name, control fields (with the packages loaded at run time),
# its contents, and that the packaged programs run from the unpacked tree.
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb="$work/snipview_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no package $deb among:"; ls "$work"; exit 1; }

info=$(dpkg-deb --info "$deb")
for field in "Package: snipview" "Version: $version" "Architecture: amd64" "Section: science"; do
  grep -qx " $field" <<<"$info" || { echo "the control file lacks \"$field\":"; echo "$info"; exit 1; }
done
depends=$(dpkg-deb --field "$deb" Depends)
# Linked (found by dpkg-shlibdeps) and loaded at run time.
for package in libc6 libqt6core6 libqt6widgets6 libpython3.11 libgstreamer1.0-0 \
               python3-numpy python3-scipy python3-sklearn gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
               qt6-image-formats-plugins; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || { echo "Depends lacks $package: $depends"; exit 1; }
done

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for file in ./usr/bin/snipview ./usr/bin/snipview-cli ./usr/share/man/man1/snipview.1.gz \
            ./usr/share/man/man1/snipview-cli.1.gz ./usr/share/bash-completion/completions/snipview-cli \
            ./usr/share/snipview/snipview.ini ./usr/share/snipview/help/page_7.html \
            ./usr/share/applications/snipview.desktop; do
  grep -qx "$file" <<<"$contents" || { echo "not in the package: $file"; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
for program in snipview-cli snipview; do
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/$program" --version)
  [[ $output == "$program $version"* ]] || { echo "the packaged $program printed: $output"; exit 1; }
done
echo "package complete: $(basename "$deb"), $(stat -c %s "$deb") bytes; Depends: $depends"
