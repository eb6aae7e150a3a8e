#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need.
# Idempotent: only packages that are missing are installed, without prompts.
set -euo pipefail

packages=(
  # build tools
  build-essential cmake ninja-build ccache pkg-config git lld
  # engine dependencies
  liblua5.1-0-dev zlib1g-dev libpng-dev libjpeg-dev libopenjp2-7-dev
  libfreetype-dev libbox2d-dev libtinyxml-dev libsqlite3-dev
  libprotobuf-dev protobuf-compiler libogg-dev libvorbis-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libopenal-dev libboost-dev libboost-context-dev libsdl2-dev
  # the DejaVu faces the build copies into the sample fonts
  fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  # the header through which fuzz targets read typed values, for their corpus replays
  libclang-rt-dev
  # a virtual display for running the game where there is none; its client library moves the
  # pointer in the saver's program tests, which also run the saver under a window manager
  xvfb xauth libx11-dev openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
