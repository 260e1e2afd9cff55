#!/bin/sh
# A game played in the window under a virtual X server, keys sent to the window, recorded with
# `moldrake --record`; the tape replayed headless must end with the table the window's game left
# in scores.dat. Skips (77) where there is no virtual X server or no xdotool.
# Usage: window_tape_test.sh MOLDRAKE MOLDRAKE_SIM SOURCE_DIR
set -u
game=$1 sim=$2 src=$3
command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || {
  echo "skipped: Xvfb or xdotool missing"; exit 77; }

dir=$(mktemp -d)
xvfb=""
player=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
cp "$src"/data/BLOCKS.PIC "$src"/data/SCREEN.PIC "$src"/data/FONT.DAT "$src"/data/INSTRUCT.PIC "$dir"/
# Five low scores, so the game's score enters the table.
cp "$src"/tests/demos/tapes/low-scores.dat "$dir"/scores.dat

Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "skipped: Xvfb did not start"; exit 77; }
DISPLAY=:$(cat "$dir/display")
export DISPLAY

(cd "$dir" && SDL_AUDIODRIVER=dummy exec "$game" --record window.mdr >game.out 2>game.err) &
player=$!
# The window once it is mapped. Each look is a fresh search: a window the game destroys while one
# runs (SDL may make its window anew for the renderer) stops that search with BadWindow.
window=""
for _ in $(seq 400); do
  for found in $(xdotool search --onlyvisible --name '^MolDrake$' 2>/dev/null); do
    xwininfo -id "$found" 2>/dev/null | grep -q 'Map State: IsViewable' && window=$found && break
  done
  [ -n "$window" ] && break
  kill -0 "$player" 2>/dev/null || break
  sleep 0.05
done
[ -n "$window" ] || { echo "FAILED: no window"; cat "$dir/game.err"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
keys() { xdotool key --delay 60 "$@"; }
sleep 1.5
keys Return              # the menu's first entry: a new game
sleep 1
xdotool keydown Shift_L  # the first shape drops fast, for points
sleep 1.5
xdotool keyup Shift_L
keys Right Right Up
sleep 1
keys Escape              # the game ends; its score beats the fifth best
sleep 5
keys t e s t e r Return  # the name
sleep 1.5
keys space               # the table, then the menu
sleep 1
keys Escape              # leaves the program
for _ in $(seq 100); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$player" 2>/dev/null; then echo "FAILED: the game did not end"; exit 1; fi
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
