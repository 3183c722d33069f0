#!/usr/bin/env bash
# Starts and stops a throwaway PostgreSQL cluster for the tests that run against a stores server.
#
#   stores-server.sh start DIR   a new cluster in DIR, reached only through a Unix socket in DIR
#   stores-server.sh stop DIR    stops the cluster in DIR if it runs
#   stores-server.sh halt DIR    stops the cluster in DIR at once, as a crash would, and keeps it
#   stores-server.sh resume DIR  starts the halted cluster in DIR again, at the same location
#
# On success, start writes DIR/location: the location of the cluster's postgres database as
#   postgresql://postgres@/postgres?host=DIR&port=PORT
# When no cluster can be had, start says why, writes the reason to DIR/unavailable and still exits 0:
# the tests that need the server then skip with that reason. A cluster left in DIR by an earlier run
# is stopped and thrown away first. The cluster keeps nothing worth keeping: no fsync, trust logins.
#
# In front of the cluster start also puts two connection poolers (pgbouncer), each on a socket of its
# own in DIR, and writes their locations as above: DIR/pooled-location in session pooling (one server
# connection per client for as long as it stays), DIR/transaction-pooled-location in transaction pooling.
# When a pooler cannot be had, the reason goes to DIR/pooler-unavailable instead; the cluster stays.
set -uo pipefail

usage() {
    echo "usage: $0 start|stop DIR" >&2
    exit 2
}

[ $# -eq 2 ] && [ -n "$2" ] || usage
action=$1
case $action in start|stop|halt|resume) ;; *) usage ;; esac
dir=$(realpath -m -- "$2")
[ "$dir" != / ] || usage
data=$dir/data

# The highest installed server version's programs.
find_bindir() {
    local candidate best=
    if command -v pg_config >/dev/null 2>&1; then
        candidate=$(pg_config --bindir 2>/dev/null)
        [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ] && best=$candidate
    fi
    local highest
    highest=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k5,5n | tail -n 1)
    if [ -n "$highest" ] && [ -x "$highest/initdb" ] && [ -x "$highest/pg_ctl" ]; then
        if [ -z "$best" ] || [ "$(server_major "$highest")" -gt "$(server_major "$best")" ]; then
            best=$highest
        fi
    fi
    [ -n "$best" ] && echo "$best"
}

server_major() {
    local major
    major=$("$1/pg_ctl" --version 2>/dev/null | sed -n 's/^[^0-9]*\([0-9][0-9]*\).*/\1/p' | head -n 1)
    echo "${major:-0}"
}

# The server refuses to run as root, so root runs it as the postgres account.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        (cd "$dir" && runuser -u postgres -- "$@")
    else
        (cd "$dir" && "$@")
    fi
}

# Stops a cluster in DIR: politely through pg_ctl, then by signal if its postmaster outlives that.
stop_cluster() {
    [ -f "$data/postmaster.pid" ] || return 0
    if [ -n "${bindir:-}" ]; then
        as_owner "$bindir/pg_ctl" stop -D "$data" -m immediate -w -t 30 >/dev/null 2>&1
    fi
    [ -f "$data/postmaster.pid" ] || return 0
    local pid
    pid=$(head -n 1 "$data/postmaster.pid" 2>/dev/null)
    if [[ $pid =~ ^[0-9]+$ ]] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = postgres ]; then
        kill -KILL "$pid" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    rm -f "$data/postmaster.pid"
}

percent_encode() {
    local LC_ALL=C
    local text=$1 out= c i
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case $c in
            [A-Za-z0-9/._~-]) out+=$c ;;
            *) out+=$(printf '%%%02X' "'$c") ;;
        esac
    done
    echo "$out"
}

unavailable() {
    echo "stores server unavailable: $*" >&2
    mkdir -p "$dir" 2>/dev/null
    rm -f "$dir/location"
    printf '%s\n' "$*" >"$dir/unavailable"
    exit 0
}

# Stops the poolers started in DIR.
stop_poolers() {
    local pidfile pid
    for pidfile in "$dir"/pooler-*/pgbouncer.pid; do
        [ -f "$pidfile" ] || continue
        pid=$(head -n 1 "$pidfile" 2>/dev/null)
        if [[ $pid =~ ^[0-9]+$ ]] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = pgbouncer ]; then
            kill -TERM "$pid" 2>/dev/null
            for _ in $(seq 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -KILL "$pid" 2>/dev/null
        fi
        rm -f "$pidfile"
    done
}

# Starts a pooler in mode (session or transaction) in front of the cluster, listening on pooler_port;
# returns non-zero with the reason in DIR/pooler-unavailable when it cannot.
start_pooler() {
    local mode=$1 pooler_port=$2 folder=$dir/pooler-$1 pgbouncer
    pgbouncer=$(command -v pgbouncer || { [ -x /usr/sbin/pgbouncer ] && echo /usr/sbin/pgbouncer; })
    if [ -z "$pgbouncer" ]; then
        echo "pgbouncer is not installed" >"$dir/pooler-unavailable"
        return 1
    fi
    mkdir -p "$folder" && printf '"postgres" ""\n' >"$folder/users.txt"
    {
        echo "[databases]"
        echo "* = host=$dir port=$port"
        echo "[pgbouncer]"
        echo "listen_addr ="
        echo "listen_port = $pooler_port"
        echo "unix_socket_dir = $dir"
        echo "auth_type = trust"
        echo "auth_file = $folder/users.txt"
        echo "pool_mode = $mode"
        echo "max_client_conn = 500"
        echo "default_pool_size = 50"
        # A server connection a client left is closed soon, so that the tests' many databases do not
        # hold the server's connections.
        echo "server_idle_timeout = 2"
        echo "logfile = $folder/pgbouncer.log"
        echo "pidfile = $folder/pgbouncer.pid"
    } >"$folder/pgbouncer.ini"
    [ "$(id -u)" -eq 0 ] && chown -R postgres: "$folder"
    if ! as_owner "$pgbouncer" -d "$folder/pgbouncer.ini" >"$folder/start.log" 2>&1; then
        echo "pgbouncer ($mode pooling) did not start: $(tail -n 3 "$folder/start.log" "$folder/pgbouncer.log" 2>/dev/null | tr '\n' ' ')" \
            >"$dir/pooler-unavailable"
        return 1
    fi
    for _ in $(seq 50); do
        [ -S "$dir/.s.PGSQL.$pooler_port" ] && return 0
        sleep 0.1
    done
    echo "pgbouncer ($mode pooling) opened no socket: $(tail -n 3 "$folder/pgbouncer.log" 2>/dev/null | tr '\n' ' ')" \
        >"$dir/pooler-unavailable"
    return 1
}

bindir=$(find_bindir)

if [ "$action" = halt ]; then
    if [ -n "$bindir" ] && [ -f "$data/postmaster.pid" ]; then
        as_owner "$bindir/pg_ctl" stop -D "$data" -m immediate -w -t 30 >/dev/null 2>&1
    fi
    [ -f "$data/postmaster.pid" ] && { echo "the cluster in $dir did not stop" >&2; exit 1; }
    exit 0
fi
if [ "$action" = resume ]; then
    [ -n "$bindir" ] && [ -d "$data" ] || { echo "no cluster in $dir to start again" >&2; exit 1; }
    as_owner "$bindir/pg_ctl" start -D "$data" -l "$dir/server.log" -w -t 60 >/dev/null 2>&1 ||
        { echo "the cluster in $dir did not start again" >&2; exit 1; }
    exit 0
fi

if [ "$action" = stop ]; then
    stop_poolers
    stop_cluster
    if [ -d "$dir" ]; then
        rm -f "$dir/location"
        echo "the stores server in $dir has been stopped" >"$dir/unavailable"
    fi
    exit 0
fi

# start
stop_poolers
stop_cluster
rm -rf -- "$dir" 2>/dev/null
[ -e "$dir" ] && unavailable "cannot remove what an earlier run left in $dir"
mkdir -p "$dir" || unavailable "cannot create $dir"

[ -n "$bindir" ] || unavailable "no PostgreSQL server programs (initdb, pg_ctl) are installed"

if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || unavailable "running as root and there is no postgres account to run the server as"
    chown postgres: "$dir" || unavailable "cannot give $dir to the postgres account"
    runuser -u postgres -- test -w "$dir" ||
        unavailable "the postgres account cannot reach $dir (a folder above it is closed to that account)"
fi
chmod 755 "$dir"

# The socket's path must fit in a socket address (107 bytes); the port only names the socket file.
port=$((20000 + $$ % 40000))
socket=$dir/.s.PGSQL.$port
[ "$(printf '%s' "$socket" | wc -c)" -le 107 ] ||
    unavailable "the socket path $socket is longer than a Unix socket allows; use a shorter build folder"

locale=C
locale -a 2>/dev/null | grep -qix 'C.utf-\?8' && locale=C.UTF-8

if ! as_owner "$bindir/initdb" -D "$data" -A trust -U postgres -E UTF8 --locale="$locale" \
        --no-sync --no-instructions >"$dir/initdb.log" 2>&1; then
    unavailable "initdb failed: $(tail -n 3 "$dir/initdb.log" | tr '\n' ' ')"
fi

cat >>"$data/postgresql.conf" <<EOF

# A throwaway cluster for the tests: socket only, nothing synced to the disk. A commit still waits until
# its log is written out (to the system, not the disk), so that what was committed outlives a halt.
listen_addresses = ''
unix_socket_directories = '${dir//\'/\'\'}'
port = $port
fsync = off
synchronous_commit = on
full_page_writes = off
timezone = 'UTC'
lc_messages = 'C'
log_min_messages = warning
log_checkpoints = off
# Room for the tests running at once, each with its own connections and those its poolers keep.
max_connections = 300
EOF

started=no
for attempt in 1 2 3; do
    if as_owner "$bindir/pg_ctl" start -D "$data" -l "$dir/server.log" -w -t 60 >/dev/null 2>&1; then
        started=yes
        break
    fi
    stop_cluster
    port=$((20000 + ($$ + attempt * 7919) % 40000))
    sed -i "s/^port = .*/port = $port/" "$data/postgresql.conf"
done
[ $started = yes ] || unavailable "the server did not start: $(tail -n 3 "$dir/server.log" 2>/dev/null | tr '\n' ' ')"

if ! as_owner "$bindir/pg_isready" -q -h "$dir" -p "$port" -U postgres -d postgres -t 10; then
    stop_cluster
    unavailable "the server started but does not answer on $dir"
fi

rm -f "$dir/unavailable"
printf 'postgresql://postgres@/postgres?host=%s&port=%s\n' "$(percent_encode "$dir")" "$port" >"$dir/location.new"
mv "$dir/location.new" "$dir/location"
echo "stores server running: $(cat "$dir/location")"

# The poolers' sockets sit beside the cluster's, under ports of their own.
pooler_port=$((port + 1))
for mode in session transaction; do
    start_pooler "$mode" "$pooler_port" || break
    file=pooled-location
    [ "$mode" = transaction ] && file=transaction-pooled-location
    printf 'postgresql://postgres@/postgres?host=%s&port=%s\n' "$(percent_encode "$dir")" "$pooler_port" >"$dir/$file"
    echo "pooler ($mode pooling) running: $(cat "$dir/$file")"
    pooler_port=$((pooler_port + 1))
done
[ -f "$dir/pooler-unavailable" ] && echo "pooler unavailable: $(cat "$dir/pooler-unavailable")" >&2
exit 0
