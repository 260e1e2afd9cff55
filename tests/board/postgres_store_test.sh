#!/bin/sh
# Runs the board store's PostgreSQL cases against a throwaway cluster of their own, on 127.0.0.1
# only. Skipped (77) where PostgreSQL is not installed; a cluster that cannot start fails.
# Usage: postgres_store_test.sh TEST_BINARY
set -u
binary=$1
command -v pg_virtualenv >/dev/null 2>&1 || {
  echo "postgres_store_test: skipped: no pg_virtualenv (postgresql-common)"
  exit 77
}
. "$(dirname "$0")/pg_cluster.sh"
# Under the sanitizers: the client library's own leak when its server is stopped is not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/libpq-leaks.supp"
export MOLDRAKE_STARTED
MOLDRAKE_STARTED=$(date +%s.%N)
in_own_cluster postgres_store_test sh -c '
  echo "postgres_store_test: the cluster took $(awk "BEGIN { printf \"%.1f\", $(date +%s.%N) - $MOLDRAKE_STARTED }") s to start"
  export PGHOST=127.0.0.1
  export MOLDRAKE_TEST_POSTGRES_URL="postgresql://$PGUSER@127.0.0.1:$PGPORT"
  export MOLDRAKE_TEST_POSTGRES_STOP="pg_ctlcluster $PGVERSION regress stop -m fast"
  export MOLDRAKE_TEST_POSTGRES_START="pg_ctlcluster $PGVERSION regress start"
  exec "$0" --gtest_filter="Postgres*"' "$binary"
