#!/bin/sh
# The man pages format without a warning from man and groff, the way lintian checks them, and
# carry the sections a player looks for.
# Usage: check_man_pages.sh STAGE PREFIX INSTALL_TEST_DIR
set -eu
stage=$1 prefix=$2
status=0
for page in moldrake moldrake-sim moldrake-board; do
  file=$stage$prefix/share/man/man6/$page.6
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "FAIL: $page.6:"; echo "$warnings"; status=1; }
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS"; do
    grep -q "^\.SH \"*$section\"*\$" "$file" || { echo "FAIL: $page.6 has no $section section"; status=1; }
  done
done
grep -q '^\.SH KEYS$' "$stage$prefix/share/man/man6/moldrake.6" ||
  { echo "FAIL: moldrake.6 has no KEYS section"; status=1; }
exit $status
