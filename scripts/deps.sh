#!/usr/bin/env bash
# Installs the Debian packages Marl Tav needs (as root, or through sudo), only those missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      qt6-base-dev libqt6opengl6-dev qt6-multimedia-dev libgl-dev libglu1-mesa-dev
      libasio-dev zlib1g-dev libdeflate-dev fonts-liberation2
      libproj-dev proj-data libgdal-dev gdal-bin
      googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
      clang-14 libclang-rt-14-dev clang-format python3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
