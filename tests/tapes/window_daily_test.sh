#!/bin/sh
# The daily game in the window: `moldrake --daily=DATE`, recorded, starts with the day's seed, and
# its first shapes are the ones the runner's `--daily DATE` gives. Each key waits for the point
# the game must have reached, as the tape recorded so far shows it. Skips (77) where there is no
# virtual X server or no xdotool.
# Usage: window_daily_test.sh MOLDRAKE MOLDRAKE_SIM SOURCE_DIR MOLDRAKE_TEST_AWAIT
set -u
game=$1 sim=$2 src=$3 awaiter=$4
day=2026-12-26
command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || {
  echo "skipped: Xvfb or xdotool missing"; exit 77; }

. "$src/tests/tapes/window_session.sh"

. "$src/tests/tapes/tape_so_far.sh"
watch_tape window.mdr

(cd "$dir" && SDL_AUDIODRIVER=dummy exec "$game" --daily="$day" --record window.mdr >game.out 2>game.err) &
player=$!
reached '^screen: runMainMenu$'
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^MolDrake$' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Return       # a new game
reached '^screen: shapeStart$'
xdotool key Escape       # ended before its first shape moved: it is still the state's shape
reached '^screen: runMainMenu$'
xdotool key Escape       # leaves the program
"$awaiter" 30 --end "$player" || fail "the game did not end"
wait "$player" || fail "the game ended with $?"
player=""

shapes() { grep -E '^(pieceType|nextPiece): '; }
window_shapes=$(cd "$dir" && "$sim" --replay window.mdr | shapes)
runner_shapes=$(cd "$dir" && printf 'wait 3\nkey Enter\nwait 1\nstate\n' | "$sim" --daily "$day" - | shapes)
echo "the window's first shapes:"; echo "$window_shapes"
echo "the runner's first shapes:"; echo "$runner_shapes"
[ -n "$window_shapes" ] && [ "$window_shapes" = "$runner_shapes" ] || fail "the first shapes differ"
echo "ok: the window's daily game of $day starts with the runner's shapes"
