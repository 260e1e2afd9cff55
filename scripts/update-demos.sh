#!/bin/sh
# Rewrites the golden demos' expectations (tests/demos/*.out, the shots in tests/demos/shots/ and
# the README's pictures in docs/images/) from a run of this build, for a change of behaviour that
# is meant. `git diff` then shows what changed. Usage: sh scripts/update-demos.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DMOLDRAKE_TESTS=ON >/dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOLDRAKE_TESTS=ON >/dev/null
fi
cmake --build "$build" -j "${JOBS:-6}" --target demos_tests moldrake-sim
MOLDRAKE_UPDATE_DEMOS=1 "$build/bin/demos_tests" --gtest_brief=1
# Shots no script takes any more.
for stored in tests/demos/shots/*.png; do
  [ -e "$stored" ] || continue
  name=$(basename "$stored")
  grep -qs "^shot $name" tests/demos/*.sim || rm -v "$stored"
done
git status --short -- tests/demos docs/images
