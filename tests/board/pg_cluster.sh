# Sourced by the board's scripts that need a PostgreSQL of their own.
#
# in_own_cluster NAME COMMAND...: runs COMMAND inside a throwaway cluster no other run shares, and
# returns its status. As root, pg_virtualenv makes its one cluster "regress" in the system's
# folders, so a second run at once is refused; -t puts each in a temporary folder instead. Each
# also gets a port found free just now in PGPORT: two runs would otherwise both take the first
# port no cluster they know of uses. A port taken between the pick and the start is tried again
# with another. Inside, `pg_ctlcluster "$PGVERSION" regress` stops and starts this cluster alone.
# Where PostgreSQL is installed, a cluster that cannot start is a failure: NAME says so on stderr
# and the script exits 1.
in_own_cluster() {
  cluster_for=$1
  shift
  cluster_marker=$(mktemp)
  cluster_status=0
  for cluster_attempt in 1 2 3; do
    cluster_status=0
    PGPORT=$(free_port) MOLDRAKE_CLUSTER_MARKER=$cluster_marker pg_virtualenv -t \
      sh -c 'echo ran >"$MOLDRAKE_CLUSTER_MARKER" && exec "$@"' sh "$@" || cluster_status=$?
    [ -s "$cluster_marker" ] && break
    echo "$cluster_for: the cluster did not start (attempt $cluster_attempt, status $cluster_status)" >&2
  done
  cluster_ran=$(cat "$cluster_marker")
  rm -f "$cluster_marker"
  if [ -z "$cluster_ran" ]; then
    echo "$cluster_for: FAILED: no PostgreSQL cluster could start" >&2
    exit 1
  fi
  return "$cluster_status"
}

# A TCP port of 127.0.0.1 that nothing listens on: the kernel's pick for a socket bound to port 0.
free_port() {
  perl -MSocket -e 'socket(my $s, PF_INET, SOCK_STREAM, 0) or die "socket: $!";
    bind($s, sockaddr_in(0, INADDR_LOOPBACK)) or die "bind: $!";
    print((sockaddr_in(getsockname($s)))[0])'
}
