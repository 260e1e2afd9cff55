#!/bin/sh
# The board program on a real database through its faults, on 127.0.0.1: killed with SIGKILL
# mid-submission (SQLite, then PostgreSQL), two processes on one PostgreSQL taking tapes at once,
# and that PostgreSQL stopped mid-load and started again. After each, the board holds every tape
# answered 201 with its run, and a tape stored without a 201 only where the answer was cut off.
# Usage: board_faults_test.sh BOARD SIM SOURCE. Exits 77 without PostgreSQL or the tools it needs;
# a cluster that cannot start fails.
set -eu
BOARD=$1 SIM=$2 SOURCE=$3
skip() { echo "board_faults_test: skipped: $*"; exit 77; }
for tool in curl sqlite3 psql pg_virtualenv; do
  command -v $tool >/dev/null 2>&1 || skip "no $tool"
done
WORK=$(mktemp -d)
export BOARD SIM SOURCE WORK
# A failure leaves boards running, some started by the cluster's shell: they are killed first.
trap 'end_started_boards; rm -rf "$WORK"' EXIT
. "$(dirname "$0")/board_test_lib.sh"
. "$(dirname "$0")/pg_cluster.sh"
fail() { echo "board_faults_test: FAILED: $*"; exit 1; }
record_tapes 1 80 "$WORK/tapes"

# send_all PORT FIRST LAST LOG: tapes FIRST..LAST, four at once; LOG gets "DIGEST STATUS" lines.
send_all() {
  seq "$2" "$3" | xargs -P 4 -n 1 sh -c '
    d=$(sha256sum "$1/tapes/t$2.mdr" | cut -c1-64)
    s=$(curl -s -o /dev/null -w "%{http_code}" --max-time 60 --data-binary @"$1/tapes/t$2.mdr" \
        "http://127.0.0.1:$0/api/tapes" || true)
    echo "$d ${s:-000}"' "$1" "$WORK" >>"$4"
}

# check_stored LOG QUERY: every digest answered 201 in LOG is stored with one run; a digest stored
# otherwise had its answer cut off (000) or was answered 200 (stored already); no tape is stored
# without its run. QUERY runs one SQL statement and prints its one value.
check_stored() {
  log=$1 query=$2
  for d in $(awk '$2 == 201 { print $1 }' "$log"); do
    [ "$($query "select count(*) from runs where tape_digest = '$d'")" -eq 1 ] ||
      fail "$d was answered 201 but its run is not stored"
  done
  for d in $($query "select digest from tapes"); do
    grep -q "^$d \(201\|200\|000\)" "$log" || fail "$d is stored but was answered $(grep "^$d" "$log")"
  done
  [ "$($query "select count(*) from tapes t where not exists (select 1 from runs r where r.tape_digest = t.digest)")" -eq 0 ] ||
    fail "a tape is stored without its runs"
}

# kill_mid_submission NAME DB QUERY: SIGKILL while tapes are being replayed, then a restart.
kill_mid_submission() {
  name=$1 db=$2 query=$3 log="$WORK/$1.kill.log"
  : >"$log"
  start_board "$name" --db "$db" --workers 2 --queue 64 --rate 1000000 --burst 1000000
  eval "port=\$${name}_PORT pid=\$${name}_PID"
  send_all "$port" 1 40 "$log" &
  sender=$!
  # Killed once the first tape is answered 201: the others are in the queue or mid-replay.
  tail -n +1 -f --pid="$sender" "$log" | grep -m 1 ' 201$' >/dev/null
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  wait "$sender"
  start_board "$name" --db "$db" --rate 1000000 --burst 1000000
  check_stored "$log" "$query"
  cut=$(grep -c ' 000$' "$log" || true)
  echo "board_faults_test: $name killed: $(grep -c ' 201$' "$log") answered 201, $cut cut off; all kept"
  stop_board "$name"
}

sqlite_query() { sqlite3 "$WORK/board.db" "$1"; }
kill_mid_submission sqlite "sqlite:$WORK/board.db" sqlite_query

export MOLDRAKE_SCRIPT_DIR
MOLDRAKE_SCRIPT_DIR=$(cd "$(dirname "$0")" && pwd)
in_own_cluster board_faults_test sh -c '
  set -eu
  . "$MOLDRAKE_SCRIPT_DIR/board_test_lib.sh"
  fail() { echo "board_faults_test: FAILED: $*"; exit 1; }
  url="postgresql://$PGUSER@127.0.0.1:$PGPORT/$PGDATABASE"
  pg_query() { PGHOST=127.0.0.1 psql -Atqc "$1"; }
  stop_db() { pg_ctlcluster "$PGVERSION" regress stop -m fast; }
  start_db() { pg_ctlcluster "$PGVERSION" regress start; }
  eval "$(sed -n "/^send_all()/,/^}/p; /^check_stored()/,/^}/p; /^kill_mid_submission()/,/^}/p" "$MOLDRAKE_SCRIPT_DIR/board_faults_test.sh")"

  kill_mid_submission pg "$url" pg_query

  # Two processes on one database, four clients each, then the same tapes to both at once.
  start_board a --db "$url" --rate 1000000 --burst 1000000
  start_board b --db "$url" --rate 1000000 --burst 1000000
  : >"$WORK/two.log"
  send_all "$a_PORT" 41 55 "$WORK/two.log" & one=$!
  send_all "$b_PORT" 56 70 "$WORK/two.log" & two=$!
  wait $one $two
  [ "$(grep -c " 201$" "$WORK/two.log")" -eq 30 ] || fail "two boards: $(cut -d" " -f2 "$WORK/two.log" | sort | uniq -c)"
  for n in 71 72 73 74 75; do
    post "$a_PORT" "$WORK/tapes/t$n.mdr" >"$WORK/race.a" & x=$!
    post "$b_PORT" "$WORK/tapes/t$n.mdr" >"$WORK/race.b" & y=$!
    wait $x $y
    [ "$(cat "$WORK/race.a" "$WORK/race.b" | sort | tr "\n" " ")" = "200 201 " ] ||
      fail "tape $n sent to both at once: $(cat "$WORK/race.a" "$WORK/race.b")"
    d=$(sha256sum "$WORK/tapes/t$n.mdr" | cut -c1-64)
    [ "$(pg_query "select count(*) from tapes where digest = '"'"'$d'"'"'")" -eq 1 ] || fail "tape $n stored twice"
    echo "$d 201" >>"$WORK/two.log"
  done
  boardA=$(curl -s "http://127.0.0.1:$a_PORT/api/board?board=all&limit=100")
  boardB=$(curl -s "http://127.0.0.1:$b_PORT/api/board?board=all&limit=100")
  [ "$boardA" = "$boardB" ] || fail "the two boards differ"
  echo "board_faults_test: two boards on one PostgreSQL: 30 tapes at once, 5 races stored once, the same board"

  # The database stopped mid-load: 503 while it is down, then 201 or 200 again.
  : >"$WORK/down.log"
  stop_db
  send_all "$a_PORT" 76 78 "$WORK/down.log"
  [ "$(grep -vc " 503$" "$WORK/down.log" || true)" -eq 0 ] || fail "with the database down: $(cat "$WORK/down.log")"
  start_db
  # Back once the database answers (pg_ctlcluster start returns when it does). A connection
  # the store held from before the stop may answer one 503 as it is found broken; sent again,
  # every tape is 201 or 200.
  : >"$WORK/up.log"
  send_all "$a_PORT" 76 80 "$WORK/up.log"
  stale=$(grep -c " 503$" "$WORK/up.log" || true)
  : >"$WORK/again.log"
  send_all "$a_PORT" 76 80 "$WORK/again.log"
  [ "$(grep -vc " 20[01]$" "$WORK/again.log" || true)" -eq 0 ] || fail "after the restart: $(cat "$WORK/again.log")"
  [ "$(grep -c " 201$" "$WORK/up.log" "$WORK/again.log" | awk -F: "{ n += \$2 } END { print n }")" -eq 5 ] ||
    fail "after the restart, not each tape was answered 201 once"
  cat "$WORK/two.log" "$WORK/up.log" "$WORK/again.log" "$WORK/pg.kill.log" >"$WORK/all.log"
  check_stored "$WORK/all.log" pg_query
  echo "board_faults_test: PostgreSQL stopped: 503 while down; after, $stale of 5 answered 503 once (a stale connection), then 201; all kept"
  stop_board a
  stop_board b
'
