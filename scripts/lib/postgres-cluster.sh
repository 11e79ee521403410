# shellcheck shell=bash disable=SC2034  # the postgres_cluster_ variables are the caller's
# A private PostgreSQL cluster for tests and local servers: made with initdb
# in a fresh temporary folder, listening on 127.0.0.1 alone (on a free port)
# and on a socket in that folder, reached with a password made for this run.
# PostgreSQL refuses to run as root, so started by root the cluster runs as
# nobody, which owns the folder.
#
#   postgres_cluster_start [DIR]
#                               makes and starts the cluster; sets
#                               postgres_cluster_uri (a libpq connection URI
#                               for its superuser, database postgres),
#                               postgres_cluster_password, postgres_cluster_port
#                               and postgres_cluster_dir. With DIR the cluster
#                               lives there and is kept: a cluster made there
#                               before is started again with its records.
#                               Fails (message, status 1) when PostgreSQL is
#                               not installed or does not start.
#   postgres_cluster_stop       stops it (up to 10 seconds, then killed) and
#                               removes a temporary folder; does nothing when
#                               none runs, so a trap on EXIT may call it always.
#   postgres_cluster_pause DIR  stops the cluster in DIR (the folder the
#                               start set, perhaps by another process) as an
#                               outage on purpose: its data stays, and
#                               DIR/paused says it was stopped on purpose.
#   postgres_cluster_resume DIR PORT
#                               starts it again on PORT, a child of the caller,
#                               and waits until it takes connections.

# shellcheck source=scripts/lib/loopback-servers.sh
. "$(dirname "${BASH_SOURCE[0]}")/loopback-servers.sh"

postgres_cluster_dir=""
postgres_cluster_uri=""
postgres_cluster_port=""
postgres_cluster_password=""
# 1 when postgres_cluster_dir was given, and so is kept.
postgres_cluster_kept=0

# The bin folder of the newest PostgreSQL installed the Debian way.
postgres_cluster_bin() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$bin" ] && [ -x "$bin/initdb" ] && [ -x "$bin/pg_ctl" ] && echo "$bin"
}

# Runs a command as the cluster's account: nobody when started by root. The
# command takes the place of setpriv, so a background one is the caller's child.
postgres_cluster_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups -- "$@"
  else
    "$@"
  fi
}

# postgres_cluster_run DIR PORT: starts the cluster in DIR on PORT and waits
# up to 30 seconds until it takes connections. The server stays this shell's
# child, so that whoever ends the shell's process tree (a test runner's
# time-out) ends the server too.
postgres_cluster_run() {
  local bin pid
  bin=$(postgres_cluster_bin) || return 1
  postgres_cluster_as_owner "$bin/postgres" -D "$1/data" -p "$2" >>"$1/server.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    if listening "$2" && postgres_cluster_as_owner "$bin/pg_isready" -q -h "$1" -p "$2"; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return 1
}

postgres_cluster_start() {
  local bin password attempt port
  if ! bin=$(postgres_cluster_bin); then
    echo "postgres-cluster: PostgreSQL is not installed (scripts/install-dependencies installs it)" >&2
    return 1
  fi
  if [ -n "${1:-}" ]; then
    mkdir -p "$1" && postgres_cluster_dir=$(cd "$1" && pwd -P) || return 1
    postgres_cluster_kept=1
  else
    postgres_cluster_dir=$(mktemp -d "${TMPDIR:-/tmp}/postgres-cluster.XXXXXX") || return 1
    postgres_cluster_kept=0
  fi
  [ "$(id -u)" -ne 0 ] || chown nobody:"$(id -gn nobody)" "$postgres_cluster_dir"
  chmod 0700 "$postgres_cluster_dir"
  rm -f "$postgres_cluster_dir/paused"
  if [ -f "$postgres_cluster_dir/data/PG_VERSION" ] && [ -f "$postgres_cluster_dir/password" ]; then
    password=$(cat "$postgres_cluster_dir/password")
  else
    password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    (umask 077 && printf '%s\n' "$password" >"$postgres_cluster_dir/password")
    [ "$(id -u)" -ne 0 ] || chown nobody "$postgres_cluster_dir/password"
    # Sockets need no password: only the folder's owner can enter the folder.
    if ! postgres_cluster_as_owner "$bin/initdb" -D "$postgres_cluster_dir/data" -U bazaro \
      --pwfile="$postgres_cluster_dir/password" --auth-local=trust --auth-host=scram-sha-256 \
      -E UTF8 --no-instructions >"$postgres_cluster_dir/initdb.out" 2>&1; then
      echo "postgres-cluster: initdb failed:" >&2
      cat "$postgres_cluster_dir/initdb.out" >&2
      return 1
    fi
    # A kept cluster keeps its password for its next start.
    [ "$postgres_cluster_kept" -eq 1 ] || rm -f "$postgres_cluster_dir/password"
    postgres_cluster_as_owner tee -a "$postgres_cluster_dir/data/postgresql.conf" >/dev/null <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$postgres_cluster_dir'
CONF
  fi
  # Another program may take the port between the pick and the bind.
  for attempt in 1 2 3 4 5; do
    port=$(free_port) || return 1
    if postgres_cluster_run "$postgres_cluster_dir" "$port"; then
      postgres_cluster_port=$port
      postgres_cluster_password=$password
      postgres_cluster_uri="postgresql://bazaro:$password@127.0.0.1:$port/postgres"
      return 0
    fi
  done
  echo "postgres-cluster: the server did not start:" >&2
  tail -n 20 "$postgres_cluster_dir/server.log" >&2
  return 1
}

postgres_cluster_pause() {
  local bin
  bin=$(postgres_cluster_bin) || return 1
  postgres_cluster_as_owner touch "$1/paused" &&
    postgres_cluster_as_owner "$bin/pg_ctl" -D "$1/data" -m fast -t 10 stop >/dev/null
}

postgres_cluster_resume() {
  if ! postgres_cluster_run "$1" "$2"; then
    echo "postgres-cluster: the server did not start again:" >&2
    tail -n 20 "$1/server.log" >&2
    return 1
  fi
  rm -f "$1/paused"
}

postgres_cluster_stop() {
  local bin pid
  [ -n "$postgres_cluster_dir" ] || return 0
  if [ -f "$postgres_cluster_dir/data/postmaster.pid" ]; then
    pid=$(head -n 1 "$postgres_cluster_dir/data/postmaster.pid")
    bin=$(postgres_cluster_bin) &&
      postgres_cluster_as_owner "$bin/pg_ctl" -D "$postgres_cluster_dir/data" -m fast -t 10 \
        stop >/dev/null 2>&1 || true
    if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  fi
  [ "$postgres_cluster_kept" -eq 1 ] || rm -rf "$postgres_cluster_dir"
  postgres_cluster_dir=""
  postgres_cluster_uri=""
}
