#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: only missing packages are installed; runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ccache python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing (libFuzzer with the address and undefined-behaviour sanitizers) and the pinned formatter
  clang libclang-rt-14-dev clang-format-14
  # Qt
  qt6-base-dev qt6-base-dev-tools libqt6core5compat6-dev
  qt6-webengine-dev qt6-webengine-dev-tools
  qt6-multimedia-dev libqt6multimedia6 qml6-module-qtmultimedia
  qt6-qpa-plugins libgl-dev
  # core
  libsodium-dev
  # capture
  libx11-dev libxext-dev libxrandr-dev libx11-xcb-dev libxcb-res0-dev xvfb x11-utils x11-xserver-utils xdotool openbox imagemagick
  # a desktop settings daemon: the UI tests change the screen scale through it
  xsettingsd
  # recognition
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-rus tesseract-ocr-eng
  # the spelling dictionary that mends misread words of the recognised lines
  libhunspell-dev hunspell-ru
  # voice
  libcurl4-openssl-dev libsndfile1-dev libsoundtouch-dev libpulse-dev
  libespeak-ng-dev espeak-ng-data
  pulseaudio pulseaudio-utils sox libsox-fmt-mp3 lame
  # server
  libsqlite3-dev sqlite3 libcpp-httplib-dev libicu-dev libpq-dev
  # the service for many users: its test runs a throw-away PostgreSQL cluster behind nginx
  postgresql nginx-light
  # launcher pages
  libjs-jquery libjs-bootstrap4
  # busy-machine runs of the suite (two cores kept busy while it runs)
  stress-ng
  # make package (CPack's dpkg-shlibdeps) and the package's checks
  dpkg-dev lintian desktop-file-utils appstream
  # fonts for rendering Cyrillic test frames (URW: the varied sans and the
  # fidelity report's unseen family)
  fonts-dejavu-core fonts-liberation fonts-urw-base35
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
