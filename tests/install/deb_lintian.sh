#!/bin/sh
# lintian finds no error and no warning in the built package.
# Usage: deb_lintian.sh DEB_DIR
set -eu
changes=$(ls "$1"/moldrake_*.changes)
status=0
lintian --fail-on error,warning --display-info "$changes" >"$1/lintian.txt" || status=$?
cat "$1/lintian.txt"
if [ $status -ne 0 ] || grep -q '^[EW]: ' "$1/lintian.txt"; then
  echo "FAIL: lintian reports errors or warnings (exit status $status)"
  exit 1
fi
echo "lintian: no errors, no warnings"
