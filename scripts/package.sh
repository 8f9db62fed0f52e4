#!/usr/bin/env bash
# Builds the Debian package into build-pkg/ (marl-tav_<version>_<arch>.deb: the console, plcsim, sqvdump and
# sqv2xtf, the desktop entry and the icon, its dependencies declared) and installs it with apt, which brings
# what it depends on. --no-install only builds it. JOBS=N sets the build's parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
install=1
case "${1:-}" in
  --no-install) install=0 ;;
  "") ;;
  *) echo "usage: scripts/package.sh [--no-install]" >&2; exit 2 ;;
esac
scripts/deps.sh
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARL_BUILD_TESTS=OFF >/dev/null
cmake --build build-pkg --parallel "${JOBS:-$(nproc)}" --target marltav plcsim sqvdump sqv2xtf
rm -f build-pkg/marl-tav_*.deb
(cd build-pkg && cpack -G DEB >/dev/null)
deb=$(ls build-pkg/marl-tav_*.deb)
echo "built $deb"
if [ "$install" -eq 1 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y "./$deb"
fi
