#!/bin/sh
# The Windows build's libraries, cross-built with mingw-w64 from Debian's own sources and kept
# under DEPS (build-windows/deps), one folder a library and version, so a second build and a
# second `make test` build none of them again:
#
#   sdl2-VERSION     SDL2, from `apt-get source libsdl2`, static only
#   libpng-VERSION   libpng, from `apt-get source libpng1.6`, on libz-mingw-w64-dev's zlib
#   gtest-VERSION    GoogleTest, from /usr/src/googletest (libgtest-dev), for the tests
#   json-VERSION     nlohmann-json's headers and CMake files (header-only: copied as they are)
#
# The versions are those the APT lists offer the Linux build (the -dev packages' candidates), so
# both builds draw the same SDL and libpng. DEPS/prefixes.cmake lists the folders
# for cmake/mingw-w64.cmake.
#
# `apt-get source` needs source entries, which a fresh Debian machine lacks: as root, one file
# is added, /etc/apt/sources.list.d/moldrake-deb-src.sources, made of the machine's own Debian
# entries with their type changed to deb-src (the same archives, suites and components); nothing
# else in the APT configuration is touched.
#
#   scripts/build-windows-deps.sh DEPS [JOBS]
set -eu
deps=${1:?usage: scripts/build-windows-deps.sh DEPS [JOBS]}
jobs=${2:-4}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
toolchain=$here/cmake/mingw-w64.cmake

# The source version of BINARY's candidate in the APT lists (the installed version's source may
# have left the archive), else of the installed package.
source_version() {
  v=$(apt-cache show --no-all-versions "$1" 2>/dev/null |
    sed -n 's/^Source: [^ ]* (\(.*\))$/\1/p; s/^Version: //p' | head -n 1)
  [ -n "$v" ] || v=$(dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true)
  [ -n "$v" ] || { echo "build-windows-deps: no version of $1 in the APT lists" >&2; exit 1; }
  echo "$v"
}

# deb-src twins of the machine's Debian entries, unless APT has source entries already.
ensure_source_entries() {
  if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "build-windows-deps: APT has no source entries; run as root (or add deb-src entries)" >&2
    exit 1
  fi
  out=/etc/apt/sources.list.d/moldrake-deb-src.sources
  tmp=$(mktemp)
  # deb822 stanzas (*.sources) whose URIs are a Debian archive: the stanza with Types: deb-src.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$out" ] || continue
    awk '
      function flush() {
        if (stanza != "" && debian && deb) printf "%s\n", stanza
        stanza = ""; debian = 0; deb = 0
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { if ($0 ~ /(^|[ \t])deb([ \t]|$)/) deb = 1; stanza = stanza "Types: deb-src\n"; next }
      /^URIs:/ { if ($0 ~ /\/debian(-security|-ports)?\/?([ \t]|$)/) debian = 1 }
      { stanza = stanza $0 "\n" }
      END { flush() }' "$f" >>"$tmp"
  done
  # One-line entries (sources.list, *.list): each "deb" line of a Debian archive as "deb-src".
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    lines=$(sed -n 's/^[ \t]*deb\([ \t]\)/deb-src\1/p' "$f" |
      grep -E '/debian(-security|-ports)?/?([ \t]|$)' || true)
    [ -z "$lines" ] && continue
    # Each line as a stanza of its own: "deb-src [opts] URI SUITE COMPONENTS...".
    echo "$lines" | awk '{
      i = 2; opts = ""
      if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
      printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $i, $(i + 1)
      for (j = i + 2; j <= NF; j++) printf " %s", $j
      printf "\n"
      if (opts ~ /signed-by=/) { sub(/.*signed-by=/, "", opts); sub(/[ \]].*/, "", opts); printf "Signed-By: %s\n", opts }
      printf "\n"
    }' >>"$tmp"
  done
  if [ ! -s "$tmp" ]; then
    rm -f "$tmp"
    echo "build-windows-deps: no Debian entry in the APT configuration to copy" >&2
    exit 1
  fi
  echo "Adding $out (the Debian entries as deb-src)"
  install -m 644 "$tmp" "$out"
  rm -f "$tmp"
  apt-get update -qq
}

# Fetches and unpacks Debian's source package NAME=VERSION into the folder WORK.
fetch_source() {
  ensure_source_entries
  rm -rf "$2"
  mkdir -p "$2"
  (cd "$2" && apt-get source -qq -o APT::Sandbox::User=root --only-source "$1" >/dev/null)
}

# The first unpacked source folder in WORK.
source_folder() {
  for d in "$1"/*/; do
    [ -f "$d/CMakeLists.txt" ] && { echo "${d%/}"; return 0; }
  done
  echo "build-windows-deps: no source folder in $1" >&2
  exit 1
}

cmake_build() {  # SOURCE BUILD PREFIX [cmake options...]
  src=$1 bld=$2 prefix=$3
  shift 3
  cmake -S "$src" -B "$bld" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
  cmake --build "$bld" -j "$jobs" >/dev/null
  cmake --install "$bld" >/dev/null
}

work=$deps/work
prefixes=""

sdl_version=$(source_version libsdl2-dev)
sdl=$deps/sdl2-$sdl_version
if [ ! -f "$sdl/.built" ]; then
  echo "Cross-building SDL2 $sdl_version"
  fetch_source "libsdl2=$sdl_version" "$work/sdl2"
  rm -rf "$sdl"
  cmake_build "$(source_folder "$work/sdl2")" "$work/sdl2/build" "$sdl" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  touch "$sdl/.built"
fi
prefixes="$prefixes $sdl"

zlib_version=$(source_version libz-mingw-w64-dev)
png_version=$(source_version libpng-dev)
png=$deps/libpng-$png_version-zlib-$zlib_version
if [ ! -f "$png/.built" ]; then
  echo "Cross-building libpng $png_version"
  fetch_source "libpng1.6=$png_version" "$work/libpng"
  rm -rf "$png"
  cmake_build "$(source_folder "$work/libpng")" "$work/libpng/build" "$png" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
  touch "$png/.built"
fi
prefixes="$prefixes $png"

gtest_version=$(source_version googletest)
gtest=$deps/gtest-$gtest_version
if [ ! -f "$gtest/.built" ]; then
  echo "Cross-building GoogleTest $gtest_version"
  rm -rf "$gtest" "$work/gtest"
  cmake_build /usr/src/googletest "$work/gtest" "$gtest" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
  touch "$gtest/.built"
fi
prefixes="$prefixes $gtest"

json_version=$(source_version nlohmann-json3-dev)
json=$deps/json-$json_version
if [ ! -f "$json/.built" ]; then
  rm -rf "$json"
  mkdir -p "$json/include" "$json/share/cmake"
  cp -r /usr/include/nlohmann "$json/include/"
  cp -r /usr/share/cmake/nlohmann_json "$json/share/cmake/"
  touch "$json/.built"
fi
prefixes="$prefixes $json"

rm -rf "$work"
{
  echo "# Made by scripts/build-windows-deps.sh: the cross-built libraries of this build."
  echo "list(APPEND CMAKE_FIND_ROOT_PATH$prefixes)"
} >"$deps/prefixes.cmake.new"
mv "$deps/prefixes.cmake.new" "$deps/prefixes.cmake"
