#!/usr/bin/env bash
# Installs, builds and runs every test; starts a virtual display for the GUI tests when none is there.
# Exits with CTest's status: non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh -DMARL_BUILD_TESTS=ON -DMARL_WARNINGS_AS_ERRORS=ON

xvfb=""
xvfbdir=""
stop_xvfb() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  [ -n "$xvfbdir" ] && rm -rf "$xvfbdir"
  return 0
}
trap stop_xvfb EXIT

if [ -z "${DISPLAY:-}" ]; then
  # Xvfb writes its number to fd 3 once it accepts clients, so no test starts early; a number whose
  # socket a live server holds makes it exit, and the next is tried, so two runs side by side never
  # share a server. A lock file whose server is gone (a killed run) does not stop us. -noreset: by
  # default the server resets whenever its last client leaves, and a test connecting in that moment
  # is refused and aborts; with tests starting and ending side by side that moment comes often.
  xvfbdir=$(mktemp -d)
  for n in $(seq 90 189); do
    pid=$(tr -dc 0-9 2>/dev/null <"/tmp/.X$n-lock" || true)
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && continue
    : >"$xvfbdir/display"
    Xvfb ":$n" -displayfd 3 -noreset -screen 0 1920x1200x24 -nolisten tcp 3>"$xvfbdir/display" 2>"$xvfbdir/log" &
    xvfb=$!
    for _ in $(seq 300); do
      [ -s "$xvfbdir/display" ] && break
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.1
    done
    [ -s "$xvfbdir/display" ] && break
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
  done
  if [ -z "$xvfb" ]; then
    echo "test.sh: no virtual display could be started:" >&2
    cat "$xvfbdir/log" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -dc 0-9 <"$xvfbdir/display")"
  echo "test.sh: virtual display $DISPLAY"
fi

cd build
ctest --output-on-failure --no-tests=error -j "$(nproc)"
