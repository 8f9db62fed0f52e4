#!/usr/bin/env bash
# Installs, builds, starts the PLC simulator on loopback and then the console.
#   --port N   the simulator listens on N, and the console's settings file (build/DryEndConfig.cfg,
#              made with the defaults when there is none) is set to connect there. Without it the
#              simulator listens where the settings file says the console connects (6510 at first).
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: scripts/run.sh [--port N]   (N from 1 to 65535)" >&2; exit 2; }
port=""
while [ $# -gt 0 ]; do
  case "$1" in
    --port)
      [ $# -ge 2 ] || usage
      port="$2"
      shift 2
      ;;
    --port=*)
      port="${1#--port=}"
      shift
      ;;
    -h | --help) usage ;;
    *) usage ;;
  esac
done
if [ -n "$port" ]; then
  # A whole number from 1 to 65535, no sign, no leading zero.
  [[ "$port" =~ ^[1-9][0-9]{0,4}$ ]] && [ "$port" -le 65535 ] || usage
fi
scripts/deps.sh
scripts/build.sh
if [ -n "$port" ]; then
  build/marlsettings --plc-port "$port"
else
  port=$(build/marlsettings --plc-port)
fi
sim=""
if [ -x build/plcsim/plcsim ]; then
  build/plcsim/plcsim --port "$port" --data-root "${TMPDIR:-/tmp}/marltav-plc" &
  sim=$!
  trap 'kill $sim 2>/dev/null || true' EXIT
  sleep 0.5
fi
build/marltav
