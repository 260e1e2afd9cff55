#!/bin/sh
# Installs the built packages with dpkg, starts the installed game under a virtual X server from
# its desktop entry's Exec line in an empty folder, with HOME and the XDG folders in a temporary
# one, sees its window and its scores.dat in the user's data folder; checks that the board's
# service is installed and off and that the installed board answers; removes the packages again.
# Usage: deb_install_and_start.sh DEB_DIR MOLDRAKE_TEST_AWAIT
set -eu
deb=$(ls "$1"/moldrake_*_*.deb | grep -v dbgsym)
board_deb=$(ls "$1"/moldrake-board_*_*.deb | grep -v dbgsym)
awaiter=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package with dpkg -i needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}\n' moldrake moldrake-board 2>/dev/null | grep -q "ok installed"; then
  echo "SKIP: a moldrake package is already installed here, and this test would remove it"
  exit 77
fi

work=$(mktemp -d)
xvfb_pid="" game_pid="" board_pid=""
cleanup() {
  set +e
  [ -z "$game_pid" ] || kill "$game_pid" 2>/dev/null
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  [ -z "$board_pid" ] || kill "$board_pid" 2>/dev/null
  dpkg-query -W moldrake-board >/dev/null 2>&1 && dpkg -P moldrake-board >/dev/null 2>&1
  dpkg-query -W moldrake >/dev/null 2>&1 && dpkg -r moldrake >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Another package tool at work holds dpkg's lock for a while: wait for it, a minute at most.
tries=0
until dpkg -i "$deb" "$board_deb" >"$work/dpkg.log" 2>&1; do
  tries=$((tries + 1))
  grep -q "lock" "$work/dpkg.log" && [ $tries -le 30 ] || fail "dpkg -i: $(cat "$work/dpkg.log")"
  sleep 2
done
cat "$work/dpkg.log"
entry=/usr/share/applications/io.github.moldrake.MolDrake.desktop
[ -f "$entry" ] || fail "no installed desktop entry $entry"
[ -x /usr/games/moldrake ] || fail "no /usr/games/moldrake"
# The Exec line, less the desktop's field codes (%f, %U and the like).
exec_line=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ *%[a-zA-Z]//g')
[ -n "$exec_line" ] || fail "no Exec line in $entry"

mkdir "$work/run" "$work/home"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!
"$awaiter" 10 "$work/display" test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=:$(cat "$work/display")
export DISPLAY

# PATH as a desktop session has it, with /usr/games, so the Exec line's command is found.
(cd "$work/run" && HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
  XDG_CONFIG_HOME="$work/home/config" SDL_AUDIODRIVER=dummy \
  PATH=/usr/local/bin:/usr/bin:/bin:/usr/games exec sh -c "exec $exec_line") \
  >"$work/game.out" 2>"$work/game.err" &
game_pid=$!

# A search that a window made anew stops (BadWindow) is begun again.
deadline=$(($(date +%s) + 10))
until timeout 10 xdotool search --sync --onlyvisible --name '^MolDrake$' >/dev/null 2>&1; do
  kill -0 "$game_pid" 2>/dev/null ||
    fail "the game ended before it showed a window: $(cat "$work/game.out" "$work/game.err")"
  [ "$(date +%s)" -lt "$deadline" ] || fail "no MolDrake window within 10 s"
done
sleep 2
kill -0 "$game_pid" 2>/dev/null || fail "the game ended within 2 s of its window: $(cat "$work/game.err")"
echo "started from 'Exec=$exec_line': a visible MolDrake window, still running after 2 s"
[ -f "$work/home/data/moldrake/scores.dat" ] ||
  fail "no scores.dat in \$XDG_DATA_HOME/moldrake: $(ls -R "$work/home")"
[ -z "$(ls -A "$work/run")" ] || fail "the game wrote into its working directory: $(ls -A "$work/run")"
echo "from an empty folder: the installed data files, scores.dat in \$XDG_DATA_HOME/moldrake"

kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=""

# The board: its unit installed and not enabled; the installed program, run by hand as the
# service would run it (another user, its own state folder), answers its board.
unit=/lib/systemd/system/moldrake-board.service
[ -f "$unit" ] || fail "no $unit"
! ls /etc/systemd/system/*.wants/moldrake-board.service >/dev/null 2>&1 ||
  fail "the board's service was enabled by the install"
if command -v systemd-analyze >/dev/null 2>&1; then
  systemd-analyze verify "$unit" || fail "systemd-analyze verify $unit"
  # Its hardening kept: an exposure of 4.2 at most (42 on the tool's scale of 100).
  systemd-analyze security --offline=true --threshold=42 "$unit" >/dev/null ||
    fail "the board's unit is exposed more than 4.2: $(systemd-analyze security --offline=true "$unit" | tail -1)"
fi
# Its memory and its threads capped, so that a board gone wrong cannot take the machine.
for cap in MemoryMax TasksMax; do
  grep -q "^$cap=" "$unit" || fail "the board's unit sets no $cap="
done
chmod 755 "$work"
mkdir "$work/state"
chown nobody "$work/state"
setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/moldrake-board \
  --listen 127.0.0.1:0 --db "sqlite:$work/state/board.db" >"$work/board.out" 2>&1 &
board_pid=$!
"$awaiter" 10 "$work/board.out" grep -q "listening on http://" "$work/board.out" ||
  fail "the board took no port within 10 s: $(cat "$work/board.out")"
address=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$work/board.out")
answer=$(curl -sS "$address/api/board") ||
  fail "the installed board did not answer"
case $answer in *'"runs"'*) ;; *) fail "the installed board answered: $answer" ;; esac
kill "$board_pid"
wait "$board_pid" 2>/dev/null || true
board_pid=""
echo "the board's service installed and off; the installed board answers as another user"

dpkg -P moldrake-board
dpkg -r moldrake
game_files=$(dpkg-query -L moldrake 2>/dev/null || true)
[ ! -e /usr/games/moldrake ] || fail "/usr/games/moldrake is still there after dpkg -r"
[ ! -e /usr/share/games/moldrake ] || fail "/usr/share/games/moldrake is still there after dpkg -r"
[ -z "$game_files" ] || fail "dpkg still lists files of moldrake"
echo "removed again with dpkg -r"
