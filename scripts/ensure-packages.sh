#!/bin/sh
# Installs the Debian packages the build needs, when any is missing. As root it runs apt-get;
# otherwise it prints the one command to run and fails.
set -eu
packages="cmake make g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev libpng-dev libbenchmark-dev clang-format clang libclang-rt-14-dev xvfb xdotool"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
else
  echo "Missing packages. Run:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
