#!/bin/sh
# make test's Windows stage: the Windows build (the windows preset) with its tests, run under
# Wine. Skipped, with a message, where the cross compilers or Wine cannot be installed.
#
# The Wine server is started once for the stage and ended after it: the first Wine program of a
# session starts helper processes that inherit its standard output, so without a server already
# running every piped run waits some 2.5 s for them. Its first client is a bare `cmd /c exit`
# with its output on /dev/null, which takes those helpers.
#
#   JOBS=N sh scripts/windows-stage.sh
set -eu
jobs=${JOBS:-4}
if ! sh scripts/ensure-packages.sh windows; then
  echo "The Windows stage is skipped: mingw-w64 or Wine cannot be installed here."
  exit 0
fi
sh scripts/build-windows-deps.sh build-windows/deps "$jobs"
cmake --preset windows >/dev/null
build=build-windows
prefix=$(pwd)/$build/wine-prefix
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_server() { /usr/lib/wine/wineserver -k 2>/dev/null || true; }
trap stop_server EXIT
/usr/lib/wine/wineserver -p
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
cmake --build --preset windows-test -j "$jobs"
cd $build && ctest --output-on-failure -j "$jobs"
