#!/bin/sh
# Builds the four fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer)
# and runs each from its seed corpus in tests/fuzz/corpus/<target>/, after the regression tests
# of earlier findings (tests/fuzz/regressions_test.cpp).
#
#   scripts/fuzz.sh            the short run of CI: 2000 inputs per target, all four at once
#   scripts/fuzz.sh 20000      that many inputs per target
#   scripts/fuzz.sh 600s       the long run: each target for 600 seconds, on two processes each,
#                              going on past a finding to collect them all
#
# FUZZ_BUILD (default build-fuzz) is the build folder; inputs found along the way are kept in
# $FUZZ_BUILD/corpus/<target>/, and an input that breaks a target is saved as
# $FUZZ_BUILD/findings/<target>/crash-* (or timeout-*, leak-*, slow-unit-*; the next run clears
# them). The run fails when any target fails or finds anything. FUZZ_TARGETS narrows the list (e.g. FUZZ_TARGETS="music scores").
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
targets=${FUZZ_TARGETS:-"picture font_draw music scores tape"}
amount=${1:-2000}
jobs=$(nproc 2>/dev/null || echo 2)

case $amount in
  *s) limit="-max_total_time=${amount%s} -fork=2 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1" ;;
  *) limit="-runs=$amount" ;;
esac
case ${amount%s} in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [RUNS | SECONDSs]" >&2; exit 2 ;;
esac

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root/tests/fuzz" -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

status=0
# What earlier runs found, kept as tests.
if ! ASAN_OPTIONS=detect_leaks=1 "$build/fuzz_regressions" >"$build/regressions.log" 2>&1; then
  echo "fuzz regressions: FAILED, see $build/regressions.log" >&2
  grep -E 'Failure|FAILED|actual' "$build/regressions.log" >&2 || true
  status=1
fi
pids=""
for t in $targets; do
  rm -rf "$build/findings/$t"
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  max_len=4096
  [ "$t" = picture ] && max_len=70000
  (
    cd "$build/findings/$t"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/${t}_fuzzer" $limit -max_len=$max_len -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
      "$build/corpus/$t" "$root/tests/fuzz/corpus/$t" >"$build/$t.log" 2>&1
  ) &
  pids="$pids $!:$t"
done
for entry in $pids; do
  pid=${entry%%:*}
  t=${entry#*:}
  ok=1
  wait "$pid" || ok=0
  [ -z "$(find "$build/findings/$t" -type f)" ] || ok=0
  if [ $ok -eq 1 ]; then
    runs=$(grep -o 'number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' || true)
    [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$build/$t.log" | tail -n 1 | tr -d '#')
    echo "fuzz $t: ok, ${runs:-?} inputs"
  else
    echo "fuzz $t: FAILED, see $build/$t.log and $build/findings/$t/" >&2
    tail -n 40 "$build/$t.log" >&2
    status=1
  fi
done
exit $status
