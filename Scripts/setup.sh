#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: it only
# touches apt when something is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build pkg-config g++ git mold python3
  libsdl2-dev libepoxy-dev glslang-dev spirv-tools spirv-cross libspirv-cross-c-shared-dev glslang-tools
  libbullet-dev
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  rapidjson-dev nlohmann-json3-dev libfmt-dev zlib1g-dev libstb-dev fonts-dejavu-core python3
  libgtest-dev libgmock-dev libbenchmark-dev libsquish-dev liblua5.4-dev
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libegl-dev libgl-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Short generated sounds for the audio banks (skips files that exist).
bash "$(dirname "$0")/make-sounds.sh"
