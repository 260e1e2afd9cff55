#!/bin/sh
# moldrake.exe under Wine beside the Linux game on one virtual X server, both started afresh at
# the same size: the Windows window's first screen must equal the Linux window's pixel for pixel;
# after Esc in the menu the closing text must show in the Windows window as in the Linux one; and
# the Windows game must have kept its window's size in %LOCALAPPDATA%\MolDrake\window.conf.
# Skips (77) where there is no Xvfb, xdotool or xwd, or no Linux build to compare with.
# Usage: window_under_wine_test.sh GAME_EXE_RUNNER LINUX_MOLDRAKE LINUX_SIM SOURCE_DIR
#          MOLDRAKE_TEST_AWAIT WINEPREFIX
set -u
wingame=$1 game=$2 sim=$3 src=$4 awaiter=$5 wineprefix=$6
for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
done
for built in "$game" "$sim" "$awaiter"; do
  [ -x "$built" ] || { echo "skipped: no Linux build ($built); make test builds it first"; exit 77; }
done

# Room for the two windows side by side: a window reads back only where it is not covered.
screen=3072x800x24
. "$src/tests/tapes/window_session.sh"
winplayer=""
cleanup_both() {
  [ -n "$winplayer" ] && kill "$winplayer" 2>/dev/null
  cleanup
}
trap cleanup_both EXIT

# The Windows game's settings, where Windows keeps a user's local settings: gone before it starts,
# so it opens at its default size as the Linux game does with an empty configuration folder.
settings=$wineprefix/drive_c/users/$(id -un)/AppData/Local/MolDrake/window.conf
rm -f "$settings"
mkdir "$dir/config"

# reached TAPE PATTERN...: the game recording TAPE has reached a point every extended regular
# expression names, as a replay of the tape as it stands shows it.
mkdir "$dir/peek" && cp "$dir"/*.PIC "$dir"/FONT.DAT "$dir/peek/"
cat >"$dir/peek/reached" <<EOF
tape=\$1
shift
cp "$dir/\$tape" "$dir/peek/\$tape.so-far" 2>/dev/null || exit 1
report=\$(cd "$dir/peek" && "$sim" --replay "\$tape.so-far" 2>/dev/null)
for pattern in "\$@"; do echo "\$report" | grep -Eq "\$pattern" || exit 1; done
EOF
reached() {
  "$awaiter" 60 "$dir/$1" sh "$dir/peek/reached" "$@" || fail "$1 did not reach $*"
}

(cd "$dir" && XDG_CONFIG_HOME="$dir/config" SDL_AUDIODRIVER=dummy \
  exec "$game" --window --record linux.mdr >linux.out 2>linux.err) &
player=$!
reached linux.mdr '^screen: runMainMenu$'
linuxwin=$(timeout 20 xdotool search --sync --onlyvisible --name '^MolDrake$' 2>/dev/null | head -n 1)
[ -n "$linuxwin" ] || fail "no window of the Linux game"
# Out of the way of the Windows game's, which opens in the middle of the screen as this one did.
xdotool windowmove --sync "$linuxwin" 2100 0 2>/dev/null || fail "the Linux window did not move"
(cd "$dir" && SDL_AUDIODRIVER=dummy exec "$wingame" --window --record win.mdr >win.out 2>game.err) &
winplayer=$!
reached win.mdr '^screen: runMainMenu$'
windows=$(timeout 20 xdotool search --sync --onlyvisible --name '^MolDrake$' 2>/dev/null)
winwin=$(echo "$windows" | grep -vx "$linuxwin" | head -n 1)
[ -n "$winwin" ] || fail "no window of the Windows game"
# A covered part of a window reads back as what covers it.
eval "$(xdotool getwindowgeometry --shell "$winwin" | sed 's/^/W/')"
[ $((WX + WWIDTH)) -le 2100 ] || fail "the windows overlap: the Windows one at $WX,$WY, ${WWIDTH}x$WHEIGHT"

# A window's picture: its size and its pixels, without the header's name and place.
cat >"$dir/picture" <<'EOF'
xwd -silent -id "$1" >"$2" 2>/dev/null || exit 1
word() { od -An -j "$2" -N4 -tu1 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
header=$(word "$2" 0) colours=$(word "$2" 76)
echo "$(word "$2" 16)x$(word "$2" 20)"
tail -c +$((header + colours * 12 + 1)) "$2" | md5sum
EOF
picture() { sh "$dir/picture" "$1" "$dir/$2.xwd"; }
# Both stand at the menu; each window shows it once its frame is presented. The wait is bounded;
# it ends at the first moment both pictures are one.
same() {
  deadline=$(($(date +%s) + 20))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    [ "$(picture "$linuxwin" linux)" = "$(picture "$winwin" win)" ] && return 0
  done
  return 1
}
same || fail "the first screens differ: $(picture "$linuxwin" linux | head -n 1) and $(picture "$winwin" win | head -n 1)"
echo "ok: the first screen is the same in both windows ($(picture "$winwin" win | head -n 1))"

# Esc in the menu: the closing text, shown for about a second before the program ends. The Linux
# window's picture of it is taken first; the Windows window must show the same.
menu=$(picture "$linuxwin" linux)
xdotool windowfocus --sync "$linuxwin" 2>/dev/null; xdotool key Escape
deadline=$(($(date +%s) + 10))
closing=$menu
while [ "$closing" = "$menu" ] && [ "$(date +%s)" -lt "$deadline" ]; do closing=$(picture "$linuxwin" linux); done
[ "$closing" != "$menu" ] || fail "the Linux game did not leave its menu"
xdotool windowfocus --sync "$winwin" 2>/dev/null; xdotool key Escape
deadline=$(($(date +%s) + 10))
shown=""
while [ "$(date +%s)" -lt "$deadline" ]; do
  shown=$(picture "$winwin" win) || break
  [ "$shown" = "$closing" ] && break
done
[ "$shown" = "$closing" ] || fail "the Windows window did not show the closing text"
echo "ok: the closing text shows in the Windows window as in the Linux one"

"$awaiter" 30 --end "$winplayer" || fail "the Windows game did not end"
wait "$winplayer"
played=$?
winplayer=""
[ "$played" -eq 0 ] || fail "the Windows game ended with $played"
grep -q "Thanks for playing MolDrake!" "$dir/win.out" || fail "no closing text on standard output"
[ -s "$settings" ] || fail "no window.conf in %LOCALAPPDATA%\\MolDrake ($settings)"
echo "ok: window.conf kept in %LOCALAPPDATA%\\MolDrake: $(cat "$settings")"
