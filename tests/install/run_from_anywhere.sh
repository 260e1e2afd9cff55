#!/bin/sh
# The staged install run from anywhere: the installed runner, started in an empty folder with HOME,
# TMPDIR and the XDG folders in a temporary tree, takes the installed data files, plays a game to a
# new best score and keeps scores.dat in a fresh temporary folder, which it names and removes at
# its end (--keep leaves it), so the player's table is left alone; with --scores FILE it keeps it in FILE and writes nothing anywhere else, and
# the next run reads the name back. Also: started in a folder that holds the data files it works
# there as it always did, --data names another folder and keeps scores.dat in the user's data
# folder, and both binaries answer --help, --version and a wrong option.
# Usage: run_from_anywhere.sh STAGE PREFIX INSTALL_TEST_DIR
set -eu
stage=$1 prefix=$2 here=$3
root=$(cd "$here/../.." && pwd)
sim=$stage$prefix/games/moldrake-sim
game=$stage$prefix/games/moldrake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The game of the golden demo at seed 207: a new best score of 1060 entered as "tester".
grep -v '^shot ' "$root/tests/demos/game.sim" >"$work/game.sim"
printf 'wait 10\nscores\n' >"$work/table.sim"
mkdir "$work/empty" "$work/home" "$work/run" "$work/tmp"

# Every entry of the watched trees with its type and mode, and the files' contents.
listing() {
  (cd "$work" && find home empty run tmp -printf '%p %y %m\n' | LC_ALL=C sort &&
    find home empty run tmp -type f -exec md5sum {} + | sed 's/^\([0-9a-f]*\)  \(.*\)/\2 content \1/') |
    LC_ALL=C sort
}
# Runs the installed runner in folder $1 with the rest as its arguments, in the temporary home.
run() {
  folder=$1
  shift
  (cd "$work/$folder" && env -i PATH=/usr/bin:/bin HOME="$work/home" \
    XDG_DATA_HOME="${xdg_data-$work/home/data}" XDG_CONFIG_HOME="$work/home/config" \
    XDG_CACHE_HOME="$work/home/cache" XDG_STATE_HOME="$work/home/state" TMPDIR="$work/tmp" \
    "$sim" "$@") \
    >"$work/out" 2>"$work/err" || { echo "status $?" >>"$work/err"; }
}
# What the watched trees gained or changed since `listing >$work/before`.
gained() {
  listing >"$work/after"
  diff "$work/before" "$work/after" | sed -n 's/^> //p' | sed 's/ content [0-9a-f]*$/ content/'
}
expect_gained() {
  got=$(gained)
  [ "$got" = "$1" ] || fail "$2: the temporary tree gained
$got
instead of
$1"
}
expect_top() {
  grep -qx "1: TESTER *|1060 *" "$work/out" || fail "$1: no TESTER|1060 in the table: $(tail -5 "$work/out") $(cat "$work/err")"
  [ ! -s "$work/err" ] || fail "$1: $(cat "$work/err")"
}

# The run ($1) named its table in a temporary folder of TMPDIR, in the one line on standard error,
# which ends with $2; and it played to the top of the table. Sets folder.
named_table() {
  table=$(sed -n "s/^moldrake-sim: the table is kept in \(.*\) $2\$/\1/p" "$work/err")
  [ "$(wc -l <"$work/err")" -eq 1 ] && [ -n "$table" ] || fail "$1: $(cat "$work/err")"
  : >"$work/err"
  expect_top "$1"
  folder=${table%/scores.dat}
  [ "${folder%/moldrake-sim-*}" = "$work/tmp" ] || fail "$1: the table in $table"
}

listing >"$work/before"
run empty --seed 207 "$work/game.sim"
named_table "from an empty folder" "until the run ends (--keep leaves it, --scores FILE keeps it elsewhere)"
expect_gained "" "from an empty folder"
echo "from an empty folder: scores.dat in a temporary folder it names and removes, the home untouched"

listing >"$work/before"
run empty --seed 207 --keep "$work/game.sim"
named_table "with --keep" "(--scores FILE keeps it elsewhere)"
folder=tmp/${folder#"$work/tmp/"}
expect_gained "$folder d 700
$folder/scores.dat content
$folder/scores.dat f 644" "with --keep"
rm -r "${work:?}/$folder"
echo "with --keep: the temporary folder left"

listing >"$work/before"
run empty --seed 207 --scores "$work/home/table.dat" "$work/game.sim"
expect_top "with --scores"
expect_gained "home/table.dat content
home/table.dat f 644" "with --scores"
[ "$(wc -c <"$work/home/table.dat")" -eq 200 ] || fail "the table is not 200 bytes"

listing >"$work/before"
run empty --scores "$work/home/table.dat" "$work/table.sim"
expect_top "the second run"
[ "$(grep -c '|' "$work/out")" -eq 5 ] || fail "the second run did not print the table"
# The start's merge writes the table again (its blanks now scrambled as well): the file alone.
expect_gained "home/table.dat content" "the second run"
echo "with --scores FILE: the table in FILE, nothing else written; read back"

# Without XDG_DATA_HOME the user's data folder is ~/.local/share; --data names the data folder.
cp "$stage$prefix/share/games/moldrake/"* "$work/home/"
mkdir "$work/art"
mv "$work/home/"*.PIC "$work/home/FONT.DAT" "$work/art/"
listing >"$work/before"
xdg_data="" run empty --data "$work/art" --seed 207 "$work/game.sim"
expect_top "with --data"
expect_gained "home/.local d 700
home/.local/share d 700
home/.local/share/moldrake d 700
home/.local/share/moldrake/scores.dat content
home/.local/share/moldrake/scores.dat f 644" "with --data and no XDG_DATA_HOME"

run empty --data "$work/nothing" "$work/table.sim"
grep -q "^moldrake: the default directory MUST contain the following files: .*(BLOCKS.PIC: No such file or directory; looked in $work/nothing (--data))$" "$work/err" ||
  fail "a missing --data folder is not named: $(cat "$work/err")"
grep -qx "status 1" "$work/err" || fail "a missing --data folder: $(cat "$work/err")"
echo "--data DIR: the data from DIR; without XDG_DATA_HOME scores.dat in ~/.local/share/moldrake"

# A folder that holds the data files is the game's folder, as always: scores.dat is kept there.
cp "$work/art/"* "$work/run/"
listing >"$work/before"
run run --seed 207 "$work/game.sim"
expect_top "in a run folder"
expect_gained "run/scores.dat content
run/scores.dat f 644" "in a run folder"
echo "in a folder holding the data files: scores.dat there, nothing in the home"

# A run folder that lost a file is still one: the missing-files screen for it, not the installed
# data files and the home's table.
rm "$work/run/INSTRUCT.PIC"
listing >"$work/before"
run run "$work/table.sim"
# The reason names the folder and the files that made it a run folder.
grep -qF "(INSTRUCT.PIC: No such file or directory; run folder $work/run: it holds BLOCKS.PIC, SCREEN.PIC, FONT.DAT)" "$work/err" &&
  grep -q "^moldrake: the default directory MUST contain the following files: " "$work/err" ||
  fail "a run folder that lost a file: $(cat "$work/err")"
expect_gained "" "a run folder that lost a file"
echo "a run folder with three of the four data files: the missing-files screen"

# An install whose data folder is a link (share/games/moldrake to the staged one), started inside
# that folder: scores.dat in the home, never among the installed files.
mkdir -p "$work/linked/games" "$work/linked/share/games"
cp "$sim" "$work/linked/games/"
ln -s "$stage$prefix/share/games/moldrake" "$work/linked/share/games/moldrake"
(cd "$work/linked/share/games/moldrake" && env -i PATH=/usr/bin:/bin HOME="$work/home" \
  XDG_DATA_HOME="$work/home/data" "$work/linked/games/moldrake-sim" "$work/table.sim") \
  >"$work/out" 2>"$work/err" || fail "started in a linked installed folder: $(cat "$work/err")"
if [ -e "$stage$prefix/share/games/moldrake/scores.dat" ]; then
  rm -f "$stage$prefix/share/games/moldrake/scores.dat" # the stage serves the next run too
  fail "started in a linked installed folder: scores.dat among the installed files"
fi
echo "started in an installed folder reached through a link: scores.dat in the home"

for bin in "$sim" "$game"; do
  name=$(basename "$bin")
  [ "$("$bin" --version)" = "$name 0.1.0" ] || fail "$name --version: $("$bin" --version 2>&1)"
  "$bin" --help | head -n 1 | grep -q "^usage: $name .*--data DIR" || fail "$name --help"
  status=0
  "$bin" --no-such-option >"$work/out" 2>"$work/err" || status=$?
  [ $status -eq 2 ] || fail "$name with a wrong option: status $status"
  [ ! -s "$work/out" ] && [ "$(cat "$work/err")" = "$name: unknown option --no-such-option; see --help" ] ||
    fail "$name with a wrong option: $(cat "$work/out" "$work/err")"
done
for bin in "$sim" "$game"; do
  [ "$("$bin" -h)" = "$("$bin" --help)" ] || fail "$(basename "$bin") -h is not --help"
done
# The game's own command line, refused before any window: what is wrong, named, and the way on.
while IFS='|' read -r args line; do
  status=0
  # shellcheck disable=SC2086 # the arguments are words
  "$game" $args >"$work/out" 2>"$work/err" || status=$?
  [ $status -eq 2 ] && [ ! -s "$work/out" ] && [ "$(cat "$work/err")" = "$line" ] ||
    fail "moldrake $args: status $status, $(cat "$work/out" "$work/err")"
done <<'CASES'
--fullscreen --window|moldrake: --window contradicts --fullscreen; see --help
--window --data . --fullscreen|moldrake: --fullscreen contradicts --window; see --help
--daily=2027-13-45|moldrake: --daily takes a date, YYYY-MM-DD, not "2027-13-45"; see --help
CASES
echo "both binaries: --help, -h and --version (status 0), a wrong option (one line naming it, status 2)"
