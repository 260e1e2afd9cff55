#!/bin/sh
# The tests write only into temporary folders and the build folders (.gitignore): what git reports
# after them must be what it reported before, so nothing they left in the checkout goes unseen.
#
#   scripts/check-tree-unchanged.sh before FILE   keeps git's report in FILE
#   scripts/check-tree-unchanged.sh after FILE    fails, naming the paths, when it has changed
# Outside a git checkout (an unpacked release) there is nothing to compare, and both pass.
set -eu
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || exit 0
report() { git status --porcelain --untracked-files=all; }
case ${1:-} in
  before) mkdir -p "$(dirname "$2")"; report >"$2" ;;
  after)
    if ! report | diff "$2" - >"$2.diff"; then
      echo "The tests changed the checkout (< before, > after):" >&2
      cat "$2.diff" >&2
      exit 1
    fi
    ;;
  *) echo "usage: scripts/check-tree-unchanged.sh before|after FILE" >&2; exit 2 ;;
esac
