#!/usr/bin/env bash
# Builds the fuzz build (build-fuzz/, clang-14, every library instrumented) and runs fuzz targets, each for
# a time, from the seed corpora of fuzz/corpus/. What a run finds or adds stays below $TMPDIR (default
# /tmp): $TMPDIR/marl-fuzz-runs/<target>/ holds its log, its growing corpus and any crash input; the seeds
# are never written. Prints one line per target: runs, runs a second, coverage (libFuzzer's cov and ft),
# corpus, result. Three targets run a whole program per input (the console, real loopback links) and are
# far too slow to search; they run as smoke runs, -s seconds each, from the seeds of their fast siblings.
#   scripts/fuzz.sh [-t seconds] [-s seconds] [-j parallel] [target...]
#   (default: 300 s, smoke runs 60 s, 4 at a time, every target and smoke run)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=300
smoke_seconds=60
parallel=4
while getopts "t:s:j:" o; do
  case "$o" in
    t) seconds=$OPTARG ;;
    s) smoke_seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DMARL_BUILD_FUZZ=ON -DMARL_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build-fuzz --parallel "$parallel" >/dev/null
# Smoke run -> the fast target whose seeds it takes.
declare -A seeds_of=([fuzz_settings_console]=fuzz_settings [fuzz_client_link]=fuzz_client_receive
                     [fuzz_plcsim_links]=fuzz_plcsim_server)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(ls fuzz/corpus)
  targets+=(fuzz_settings_console fuzz_client_link fuzz_plcsim_links)
fi

runs="${TMPDIR:-/tmp}/marl-fuzz-runs"
mkdir -p "$runs"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local t=$1 dir="$runs/$1" time=$seconds seeds=$1
  if [ -n "${seeds_of[$t]:-}" ]; then
    time=$smoke_seconds
    seeds=${seeds_of[$t]}
  fi
  mkdir -p "$dir/corpus" "$dir/tmp"
  # Each target's own files go to a folder of its own process below TMPDIR (fuzz/FuzzTemp).
  TMPDIR="$dir/tmp" "build-fuzz/fuzz/$t" -max_total_time="$time" -print_final_stats=1 -timeout=60 \
    -rss_limit_mb=4096 -artifact_prefix="$dir/" "$dir/corpus" "fuzz/corpus/$seeds" >"$dir/log" 2>&1 || true
}

active=0
for t in "${targets[@]}"; do
  run_one "$t" &
  active=$((active + 1))
  if [ "$active" -ge "$parallel" ]; then
    wait -n
    active=$((active - 1))
  fi
done
wait

status=0
printf '%-22s %12s %8s %7s %7s %8s  %s\n' target runs runs/s cov ft corpus result
for t in "${targets[@]}"; do
  log="$runs/$t/log"
  done_line=$(grep -aE '#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  units=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$done_line")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$done_line")
  corp=$(sed -nE 's/.* corp: ([0-9]+)\/.*/\1/p' <<<"$done_line")
  rate=$(sed -nE 's/.* exec\/s: ([0-9]+).*/\1/p' <<<"$done_line")
  if [ -n "$done_line" ] && ! ls "$runs/$t"/crash-* "$runs/$t"/leak-* "$runs/$t"/timeout-* "$runs/$t"/oom-* >/dev/null 2>&1; then
    result="no finding"
  else
    result="FINDING: see $runs/$t/"
    status=1
  fi
  printf '%-22s %12s %8s %7s %7s %8s  %s\n' "$t" "${units:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
    "$result"
done
exit $status
