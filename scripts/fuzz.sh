#!/bin/sh
# Builds the six fuzz targets (the fuzz preset: clang, AddressSanitizer,
# UndefinedBehaviorSanitizer, libFuzzer) and runs each from its seed corpus in
# tests/fuzz/corpus/<target>/, after the regression tests of earlier findings
# (tests/fuzz/regressions_test.cpp).
#
#   scripts/fuzz.sh            the run of make test: each target replays its committed corpus,
#                              then tries new inputs from a fixed seed, 2000 runs in all, all
#                              six at once. The same every time: new inputs go to a temporary
#                              folder that is removed afterwards
#   scripts/fuzz.sh 20000      the same with that many runs per target
#   scripts/fuzz.sh 600s       the long run: each target for 600 seconds, on two processes each,
#                              from a random seed, going on past a finding to collect them all;
#                              the inputs it finds are kept in $FUZZ_BUILD/corpus/<target>/ and
#                              used by the next long run
#
# FUZZ_BUILD (default build-fuzz) is the build folder and JOBS the build's parallel jobs;
# MOLDRAKE_WERROR=ON (as make test sets it) makes the build's warnings errors. An
# input that breaks a target is saved as $FUZZ_BUILD/findings/<target>/crash-* (or timeout-*,
# leak-*, slow-unit-*; the next run clears them). The run fails when any target fails or finds
# anything. FUZZ_TARGETS narrows the list (e.g. FUZZ_TARGETS="music scores"); FUZZ_SEED (default
# 1) is the seed of the counted runs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
targets=${FUZZ_TARGETS:-"picture font_draw music scores tape board_submit"}
amount=${1:-2000}
fixed=""
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

case ${amount%s} in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [RUNS | SECONDSs]" >&2; exit 2 ;;
esac
case $amount in
  *s)
    limit="-max_total_time=${amount%s} -fork=2 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
    limit="$limit -rss_limit_mb=2048"
    kept=$build/corpus
    ;;
  *)
    # The same addresses every time (the compares the fuzzer learns from see pointers too), no
    # reloading of the corpus folder by the clock, and no memory watch thread, whose allocations
    # at moments of the clock's choosing move the target's: the counted run depends on nothing
    # else. One allocation is still bounded; the leak check stays.
    limit="-runs=$amount -seed=${FUZZ_SEED:-1} -reload=0 -rss_limit_mb=0 -malloc_limit_mb=2048"
    # The targets' scratch files on a memory file system where there is one: on a disk's the
    # score-file target's runs differed from run to run (and its syncs cost four fifths of its
    # time).
    [ -d /dev/shm ] && [ -w /dev/shm ] && TMPDIR=/dev/shm && export TMPDIR
    kept=$(mktemp -d "${TMPDIR:-/tmp}/moldrake-fuzz-corpus-XXXXXX")
    trap 'rm -rf "$kept"' EXIT
    setarch -R true 2>/dev/null && fixed="setarch -R"
    ;;
esac

# The fuzz preset, the project's own configuration of the fuzz targets; a folder configured from
# another source folder (the fuzz targets' project of old) is configured afresh.
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
(cd "$root" && cmake --preset fuzz -B "$build" -DCMAKE_CXX_COMPILER="${CXX:-clang++}" \
  -DMOLDRAKE_WERROR="${MOLDRAKE_WERROR:-OFF}" >/dev/null)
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
  mkdir -p "$kept/$t" "$build/findings/$t"
  max_len=4096
  [ "$t" = picture ] && max_len=70000
  (
    cd "$build/findings/$t"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      $fixed "$build/${t}_fuzzer" $limit -max_len=$max_len -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
      "$kept/$t" "$root/tests/fuzz/corpus/$t" >"$build/$t.log" 2>&1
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
    # The coverage and features reached: the same on every counted run with the same seed.
    reached=$(grep -E '^#[0-9]+' "$build/$t.log" | tail -n 1 | grep -oE '(cov|ft): [0-9]+' | tr '\n' ' ')
    echo "fuzz $t: ok, ${runs:-?} inputs, ${reached% }"
  else
    echo "fuzz $t: FAILED, see $build/$t.log and $build/findings/$t/" >&2
    tail -n 40 "$build/$t.log" >&2
    status=1
  fi
done
exit $status
