#!/usr/bin/env bash
# Builds the Debian package into build-pkg/ (marl-tav_<version>_<arch>.deb: the console, plcsim, sqvdump and
# sqv2xtf with their manual pages, the desktop entry, the icon, the copyright and the changelog, its
# dependencies declared), with Debian's hardening flags (dpkg-buildflags, packaging/Hardening.cmake), has
# lintian check it where lintian is installed, and installs it with apt, which brings what it depends on.
# --no-install only builds it. JOBS=N sets the build's parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
install=1
case "${1:-}" in
  --no-install) install=0 ;;
  "") ;;
  *) echo "usage: scripts/package.sh [--no-install]" >&2; exit 2 ;;
esac
scripts/deps.sh
if ! command -v dpkg-buildflags >/dev/null; then
  echo "package.sh: dpkg-buildflags (dpkg-dev) is missing: the package is built with Debian's hardening flags" >&2
  exit 1
fi
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARL_BUILD_TESTS=OFF -DMARL_HARDENING=ON >/dev/null
cmake --build build-pkg --parallel "${JOBS:-$(nproc)}" --target marl_package
rm -f build-pkg/marl-tav_*.deb
(cd build-pkg && cpack -G DEB >/dev/null)
deb=$(ls build-pkg/marl-tav_*.deb)
echo "built $deb"
if command -v lintian >/dev/null; then
  lintian --pedantic --display-info "$deb" || true
fi
if [ "$install" -eq 1 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y "./$deb"
fi
