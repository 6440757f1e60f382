#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Snipview
# need, but only those that are missing (through sudo when not root).
set -euo pipefail

PACKAGES=(
  # tool chain
  cmake ninja-build g++ pkg-config ccache
  # windows, image codecs (TIFF, WebP), SVG
  qt6-base-dev qt6-image-formats-plugins qt6-svg-dev
  # charts of the sharpness measurements (Qt Charts needs the OpenGL module's
  # CMake files, which its package does not pull in)
  qt6-charts-dev libqt6opengl6-dev
  # GIF writer, JSON
  libgif-dev nlohmann-json3-dev
  # the MTF's embedded Python 3.11 with numpy, scipy and scikit-learn, and
  # the command "python" that its first-use check runs
  pybind11-dev libpython3.11-dev python3-numpy python3-scipy python3-sklearn python-is-python3
  # image decoders that write straight into the 24-bit buffer; gzip for SVGZ
  libpng-dev libjpeg62-turbo-dev zlib1g-dev
  # fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizer
  # runtimes
  clang libclang-rt-14-dev
  # tests and benchmarks (OpenCV's modules only for the comparisons of the
  # image benchmarks; the build does without them)
  libgtest-dev libgmock-dev libbenchmark-dev libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev
  # video capture (GStreamer: device monitor, v4l2src, converter, grabber,
  # AVI recording, JPEG decoding; the tests' stand-in camera videotestsrc
  # with videobox), gst-inspect-1.0 and gst-launch-1.0 for trying a camera by
  # hand, and USB plug events (udev)
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the time written over the demonstration camera's picture (timeoverlay)
  gstreamer1.0-x
  gstreamer1.0-tools libudev-dev
  # a font for text drawn on images without a desktop, and one with the
  # Chinese captions of the camera window
  fonts-wqy-microhei
  fonts-dejavu-core
  # the manual pages rendered by the tests (man), the Debian package's
  # dependencies found by cpack (dpkg-shlibdeps, which needs file)
  man-db dpkg-dev file
  # an X server for the test that reads screen pixels (xvfb-run needs xauth)
  xvfb xauth
  # the German locale, with "," for decimals, that the number tests switch to
  locales
  # the one-node Slurm cluster of the batch's cluster test (slurmctld, slurmd,
  # sbatch and squeue; munged for their authentication)
  slurm-wlm munge
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
need_locale=false
locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' || need_locale=true
[ ${#missing[@]} -eq 0 ] && ! $need_locale && exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Installing ${missing[*]} needs root or sudo." >&2; exit 1; }
  SUDO=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if $need_locale; then
  echo "Generating the locale de_DE.UTF-8"
  "${SUDO[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
