#!/bin/sh
# A game played in the window under a virtual X server, keys sent to the window, recorded with
# `moldrake --record`; the tape replayed headless must end with the table the window's game left
# in scores.dat. Each key waits for the point the game must have reached, as the tape recorded so
# far shows it. Skips (77) where there is no virtual X server or no xdotool.
# Usage: window_tape_test.sh MOLDRAKE MOLDRAKE_SIM SOURCE_DIR MOLDRAKE_TEST_AWAIT
set -u
game=$1 sim=$2 src=$3 awaiter=$4
command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || {
  echo "skipped: Xvfb or xdotool missing"; exit 77; }

. "$src/tests/tapes/window_session.sh"
# Five low scores, so the game's score enters the table.
cp "$src"/tests/demos/tapes/low-scores.dat "$dir"/scores.dat

. "$src/tests/tapes/tape_so_far.sh"
watch_tape window.mdr

(cd "$dir" && SDL_AUDIODRIVER=dummy exec "$game" --record window.mdr >game.out 2>game.err) &
player=$!
reached '^screen: runMainMenu$'
# The window is made anew at most while the game starts: by its menu it stands.
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^MolDrake$' 2>/dev/null | head -n 1)
[ -n "$window" ] || { echo "FAILED: no window"; cat "$dir/game.err"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
keys() { xdotool key --delay 60 "$@"; }
keys Return              # the menu's first entry: a new game
reached '^screen: shapeStart$'
xdotool keydown Shift_L  # the first shape drops fast, for points
reached '^score: [1-9]'
xdotool keyup Shift_L
keys Right Right Up
keys Escape              # the game ends; its score beats the fifth best
reached '^screen: showScoreTable$'
keys t e s t e r Return  # the name
reached '^[1-5]: TESTER *\|'
keys space               # the table, then the menu
reached '^screen: runMainMenu$' '^lastScore: [1-9]'
keys Escape              # leaves the program
"$awaiter" 30 --end "$player" || { echo "FAILED: the game did not end"; exit 1; }
wait "$player"
played=$?
player=""
[ "$played" -eq 0 ] || { echo "FAILED: the game ended with $played"; cat "$dir/game.err"; exit 1; }

# The table the window's game left, read back by the runner in the same folder.
mkdir "$dir/read" && cp "$dir"/*.PIC "$dir"/FONT.DAT "$dir"/scores.dat "$dir/read/"
table=$(cd "$dir/read" && printf 'wait 3\nscores\n' | "$sim" - | sed 's/ *|/|/; s/ *$//')
replayed=$(cd "$dir" && "$sim" --replay window.mdr)
status=$?
[ "$status" -eq 0 ] || { echo "FAILED: the replay ended with $status"; echo "$replayed"; exit 1; }
replayTable=$(echo "$replayed" | grep -E '^[1-5]: ' | sed 's/ *|/|/; s/ *$//')
echo "the window's table:"; echo "$table"
echo "the replay's table:"; echo "$replayTable"
[ "$table" = "$replayTable" ] || { echo "FAILED: the tables differ"; exit 1; }
score=$(echo "$replayed" | sed -n 's/^lastScore: //p')
echo "$table" | grep -q "^[1-5]: TESTER|$score\$" || { echo "FAILED: no row for TESTER with $score"; exit 1; }
echo "ok: the replay ends with the window's table, TESTER at $score"
