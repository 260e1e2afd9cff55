#!/bin/sh
# A game in the window under a virtual X server, left alone for three seconds during play, then
# taken up again. While away the picture stands still and the game's clock with it (the tape's
# last clock reading falls short of the time the program ran by those seconds), and the tape of
# the session replays headless to its end.
#   unfocused: a bare server; the keyboard goes to the root window and comes back.
#   minimised: a window manager (openbox) minimises the window and gives it back.
# Skips (77) where Xvfb, xdotool, xwd or (minimised) openbox is missing.
# Usage: window_pause_test.sh MOLDRAKE MOLDRAKE_SIM SOURCE_DIR unfocused|minimised MOLDRAKE_TEST_AWAIT
set -u
game=$1 sim=$2 src=$3 mode=$4 awaiter=$5
for tool in Xvfb xdotool xwd; do
  command -v $tool >/dev/null 2>&1 || { echo "skipped: $tool missing"; exit 77; }
done
[ "$mode" = unfocused ] || command -v openbox >/dev/null 2>&1 || {
  echo "skipped: openbox missing"; exit 77; }

. "$src/tests/tapes/window_session.sh"
export XDG_CONFIG_HOME="$dir/config"
if [ "$mode" = minimised ]; then
  # The window manager runs its start command once it manages the screen.
  openbox --startup "touch '$dir/wm-started'" >"$dir/wm.log" 2>&1 &
  wm=$!
  "$awaiter" 20 "$dir/wm-started" test -e "$dir/wm-started" || fail "openbox did not start"
  # It is there once it names its check window on the root.
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"
fi

. "$src/tests/tapes/tape_so_far.sh"
watch_tape pause.mdr

started=$(date +%s%N)
(cd "$dir" && SDL_AUDIODRIVER=dummy exec "$game" --record pause.mdr >game.out 2>game.err) &
player=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name MolDrake | head -n 1)
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window"

picture() { xwd -silent -id "$window" 2>/dev/null | md5sum; }
# Whether the picture moves: it is looked at again each time the game's tape takes in more (every
# second of play), up to 20 s, until it differs from the picture at the start.
moving() {
  "$awaiter" 20 "$watched_tape" sh -c '[ "$(xwd -silent -id "$1" 2>/dev/null | md5sum)" != "$2" ]' \
    - "$window" "$(picture)"
}
reached '^screen: runMainMenu$'  # the menu waits for a key
xdotool key Return  # the menu's first entry: a new game
moving || fail "no shape fell"

# Away: the picture must stand for three seconds. The game may take one last frame as the
# keyboard leaves, so the first comparison is allowed to see that once.
if [ "$mode" = unfocused ]; then
  root=$(xdotool search --maxdepth 0 --name "")
  xdotool windowfocus --sync "$root"
  still=""
  for _ in 1 2; do
    before=$(picture)
    sleep 3
    [ "$(picture)" = "$before" ] && { still=yes; break; }
  done
  [ -n "$still" ] || fail "the shape moved while another window had the keyboard"
  xdotool windowfocus --sync "$window"
else
  xdotool windowminimize --sync "$window"
  sleep 3
  xdotool windowactivate --sync "$window"
fi
moving || fail "the game did not go on once back"

kill -TERM "$player"  # closes the window
"$awaiter" 30 --end "$player" || fail "the game did not end"
wait "$player"
played=$?
player=""
ran=$((($(date +%s%N) - started) / 1000000))
[ "$played" -eq 0 ] || fail "the game ended with $played"

replayed=$(cd "$dir" && "$sim" --replay pause.mdr)
status=$?
[ "$status" -eq 0 ] || { echo "$replayed"; fail "the replay ended with $status"; }
echo "$replayed" | grep -E '^(screen|time|frames):'
clock=$(echo "$replayed" | sed -n 's/^time: *//p' | awk '{ printf "%d", $1 * 1000 }')
away=$((ran - clock))
echo "the program ran ${ran} ms, its clock ${clock} ms: ${away} ms away"
# Three seconds away, less what the time measured around the program's start and end may miss.
[ "$away" -ge 2800 ] || fail "the clock ran on while the player was away"
echo "ok: $mode for 3 s, the clock stood still and the tape replays"
