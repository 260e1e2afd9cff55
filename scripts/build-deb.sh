#!/bin/sh
# Builds the Debian binary package from a copy of the tree in OUTDIR (default build-deb), so the
# build's files and the .deb stay out of the checkout and out of its parent folder.
# Usage: sh scripts/build-deb.sh [OUTDIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
src="$out/moldrake-$version"
rm -rf "$src" "$out"/moldrake_* "$out"/moldrake-dbgsym_* "$out"/moldrake-board_* "$out"/moldrake-board-dbgsym_*
mkdir -p "$src"
(cd "$root" && tar --exclude=./.git --exclude-tag-all=CMakeCache.txt --exclude='./build*' --exclude='*.swp' -cf - .) | tar -xf - -C "$src"
cd "$src"
DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b -us -uc
rm -rf "$src"
ls "$out"/moldrake_"$version"_*.deb
