#!/bin/sh
# Rewrites the golden demos' expectations (tests/demos/*.out, the shots in tests/demos/shots/,
# the README's pictures in docs/images/ and the replays of the tapes, tests/demos/tapes/*.out)
# from a run of this build, for a change of behaviour that is meant. `git diff` then shows what
# changed. Usage: sh scripts/update-demos.sh [--tapes] [BUILD_DIR]
# With --tapes the tapes themselves are recorded again first (needed when the answers the game
# asks of its device change): game207 from the game demo, midnight from its script in
# tests/demos/tapes/, and the bot's games.
set -eu
cd "$(dirname "$0")/.."
tapes=0
if [ "${1:-}" = --tapes ]; then
  tapes=1
  shift
fi
build=${1:-build}
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DMOLDRAKE_TESTS=ON >/dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOLDRAKE_TESTS=ON >/dev/null
fi
cmake --build "$build" -j "${JOBS:-6}" --target demos_tests moldrake-sim bot_tests
if [ $tapes -eq 1 ]; then
  root=$(pwd)
  sim="$root/$build/bin/moldrake-sim"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  record() {  # NAME SCRIPT SCORES OPTION...
    name=$1 script=$2 scores=$3
    shift 3
    rm -rf "$work/run" && mkdir "$work/run"
    cp data/BLOCKS.PIC data/SCREEN.PIC data/FONT.DAT data/INSTRUCT.PIC "$work/run/"
    [ "$scores" = - ] || cp "$scores" "$work/run/scores.dat"
    (cd "$work/run" && "$sim" "$@" --record "$root/tests/demos/tapes/$name.mdr" "$root/$script" >/dev/null)
  }
  record game207 tests/demos/game.sim - --seed 207
  record midnight tests/demos/tapes/midnight.sim tests/demos/tapes/low-scores.dat \
    --seed 11 --start 23:59:50
  MOLDRAKE_RECORD_TAPES=1 "$build/bin/bot_tests" --gtest_filter='BotTapes.*' --gtest_brief=1
fi
MOLDRAKE_UPDATE_DEMOS=1 "$build/bin/demos_tests" --gtest_brief=1
# Shots no script takes any more.
for stored in tests/demos/shots/*.png; do
  [ -e "$stored" ] || continue
  name=$(basename "$stored")
  grep -qs "^shot $name" tests/demos/*.sim || rm -v "$stored"
done
git status --short -- tests/demos docs/images
