#!/usr/bin/env bash
# Installs every Debian package the engine, its tests and its tools need.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

packages=(
  # tool chain
  clang lld libclang-rt-14-dev g++ cmake ninja-build ccache make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev zip python3
  # asset scripts in tools/ (fixtures, bitmap fonts, the demo's pictures, sounds and video)
  python3-pil fonts-dejavu-core vorbis-tools
  # script host
  liblua5.2-dev libluabind-dev
  # boost
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-thread-dev
  # data
  libpugixml-dev libfreeimage-dev
  # window, rendering
  libsdl2-dev libgl1-mesa-dri libegl-mesa0 libegl-dev
  glslang-dev glslang-tools libspirv-cross-c-shared-dev spirv-cross
  # audio, video
  libopenal-dev libvorbis-dev libogg-dev libtheora-dev libyuv-dev
  # headless display for manual and input checks
  xvfb xauth xdotool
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

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
