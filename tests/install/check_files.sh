#!/bin/sh
# The staged install holds exactly the expected files under its prefix (no test binary, nothing
# outside the prefix), the binaries executable and the data files the same as data/.
# Usage: check_files.sh STAGE PREFIX INSTALL_TEST_DIR
set -eu
stage=$1 prefix=$2 here=$3
root=$(cd "$here/../.." && pwd)
status=0
actual=$(cd "$stage" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
expected=$(sed "s|^|${prefix#/}/|" "$here/expected_files.txt" | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "FAIL: the installed files differ from the expected list (< expected, > installed):"
  printf '%s\n' "$expected" >"$stage.expected"
  printf '%s\n' "$actual" >"$stage.actual"
  diff "$stage.expected" "$stage.actual" || true
  status=1
fi
for bin in moldrake moldrake-sim; do
  [ -x "$stage$prefix/games/$bin" ] || { echo "FAIL: games/$bin is not executable"; status=1; }
done
for data in BLOCKS.PIC SCREEN.PIC INSTRUCT.PIC FONT.DAT; do
  cmp -s "$root/data/$data" "$stage$prefix/share/games/moldrake/$data" ||
    { echo "FAIL: share/games/moldrake/$data is not data/$data"; status=1; }
done
[ $status -eq 0 ] && echo "the staged install holds the $(printf '%s\n' "$expected" | wc -l) expected files"
exit $status
