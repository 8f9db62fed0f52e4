#!/usr/bin/env bash
# Builds the fuzz build (build-fuzz/, clang-14, every library instrumented) and runs fuzz targets, each for
# a time, from the seed corpora of fuzz/corpus/. What a run finds or adds stays below $TMPDIR (default
# /tmp): $TMPDIR/marl-fuzz-runs/<target>/ holds its log, its growing corpus and any crash input; the seeds
# are never written. Prints one line per target: runs, coverage (libFuzzer's cov and ft), corpus, result.
#   scripts/fuzz.sh [-t seconds] [-j parallel] [target...]     (default: 300 s, 4 at a time, all targets)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=300
parallel=4
while getopts "t:j:" o; do
  case "$o" in
    t) seconds=$OPTARG ;;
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
targets=("$@")
[ ${#targets[@]} -eq 0 ] && mapfile -t targets < <(ls fuzz/corpus)

runs="${TMPDIR:-/tmp}/marl-fuzz-runs"
mkdir -p "$runs"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local t=$1 dir="$runs/$1"
  mkdir -p "$dir/corpus" "$dir/tmp"
  # Each target's own files go to a folder of its own process below TMPDIR (fuzz/FuzzTemp).
  TMPDIR="$dir/tmp" "build-fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 \
    -rss_limit_mb=4096 -artifact_prefix="$dir/" "$dir/corpus" "fuzz/corpus/$t" >"$dir/log" 2>&1 || true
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
printf '%-22s %12s %7s %7s %8s  %s\n' target runs cov ft corpus result
for t in "${targets[@]}"; do
  log="$runs/$t/log"
  done_line=$(grep -aE '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  units=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$done_line")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$done_line")
  corp=$(sed -nE 's/.* corp: ([0-9]+)\/.*/\1/p' <<<"$done_line")
  if [ -n "$done_line" ] && ! ls "$runs/$t"/crash-* "$runs/$t"/leak-* "$runs/$t"/timeout-* "$runs/$t"/oom-* >/dev/null 2>&1; then
    result="no finding"
  else
    result="FINDING: see $runs/$t/"
    status=1
  fi
  printf '%-22s %12s %7s %7s %8s  %s\n' "$t" "${units:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
exit $status
