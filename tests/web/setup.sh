#!/bin/sh
# The browser tests' set-up: emscripten, Chromium, Node.js and npm (installed as root when
# missing), the browser build in build-web/, and playwright-core from the committed lock file into
# the folder given (inside the build folder; no browser is downloaded: the tests drive Debian's
# Chromium). Exits 77, and the tests skip, only where emscripten or Chromium cannot be installed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
modules=$1
if ! sh "$src/scripts/ensure-packages.sh" webtest; then
  echo "skipped: emscripten, Chromium, Node.js or npm could not be installed"
  exit 77
fi
for tool in emcc chromium node npm; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
done
sh "$src/scripts/build-web.sh"
mkdir -p "$modules"
cp "$here/package.json" "$here/package-lock.json" "$modules/"
cd "$modules"
npm ci --no-audit --no-fund --loglevel=error
echo "web tests: build-web/ built, playwright-core $(node -p 'require("playwright-core/package.json").version') in $modules"
