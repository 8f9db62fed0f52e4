#!/usr/bin/env bash
# Installs, builds, starts the PLC simulator on loopback and then the console.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
sim=""
if [ -x build/plcsim/plcsim ]; then
  build/plcsim/plcsim --data-root "${TMPDIR:-/tmp}/marltav-plc" &
  sim=$!
  trap 'kill $sim 2>/dev/null || true' EXIT
  sleep 0.5
fi
build/marltav
