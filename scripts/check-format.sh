#!/bin/sh
# Fails when a source file does not keep the house style of .clang-format.
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' 2>/dev/null || true)
[ -n "$files" ] || files=$(find src tests tools -name '*.cpp' -o -name '*.h')
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files
echo "format: all sources keep the house style"
