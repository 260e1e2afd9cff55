#!/bin/sh
# Runs the board store's PostgreSQL cases against a throwaway cluster of their own
# (pg_virtualenv: as root a cluster owned by postgres, else initdb in a temporary folder), on
# 127.0.0.1 only. Exits 77 (skipped) when no cluster can be started, saying why.
# Usage: postgres_store_test.sh TEST_BINARY
set -u
binary=$1
skip() { echo "postgres_store_test: skipped: $*"; exit 77; }
command -v pg_virtualenv >/dev/null 2>&1 || skip "no pg_virtualenv (postgresql-common)"
marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
# Under the sanitizers: the client library's own leak when its server is stopped is not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/libpq-leaks.supp"
started=$(date +%s.%N)
# Inside, the cluster is up: the marker says the command ran, so a failure of the cases is told
# from a cluster that never started.
MOLDRAKE_STARTED=$started MOLDRAKE_MARKER=$marker pg_virtualenv -- sh -c '
  echo ran > "$MOLDRAKE_MARKER"
  echo "postgres_store_test: the cluster took $(awk "BEGIN { printf \"%.1f\", $(date +%s.%N) - $MOLDRAKE_STARTED }") s to start"
  export PGHOST=127.0.0.1
  export MOLDRAKE_TEST_POSTGRES_URL="postgresql://$PGUSER@127.0.0.1:$PGPORT"
  export MOLDRAKE_TEST_POSTGRES_STOP="pg_ctlcluster $PGVERSION regress stop -m fast"
  export MOLDRAKE_TEST_POSTGRES_START="pg_ctlcluster $PGVERSION regress start"
  exec "$0" --gtest_filter="Postgres*"' "$binary"
status=$?
[ -s "$marker" ] || skip "pg_virtualenv could not start a cluster (status $status)"
exit $status
