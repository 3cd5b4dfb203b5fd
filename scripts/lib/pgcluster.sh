# shellcheck shell=bash disable=SC2034 # the WC_PG_* variables are read by the sourcing script
# A private PostgreSQL 15 cluster on loopback, with SSL, for the tests and the demo. Sourced, never run.
#
#   wc_pg_init DIR [fast]   create a cluster in DIR (fast: no fsync, for throwaway test clusters)
#   wc_pg_start DIR [PORT]  start it on PORT if that is free, else on a free port; stopped again on exit
#   wc_pg_stop              stop the cluster that wc_pg_start started
#   wc_psql DB ARGS...      psql as "korlin" over TCP, stopping at the first error
#
# After wc_pg_start: WC_PG_PORT, WC_PG_USER, WC_PG_PASSWORD, WC_PG_CERT (the server's self-signed
# certificate, usable as root certificate by a verifying client).

WC_PG_BIN=${WC_PG_BIN:-/usr/lib/postgresql/15/bin}
WC_PG_USER=korlin
WC_PG_DIR=''
WC_PG_PORT=''
WC_PG_PASSWORD=''
WC_PG_CERT=''

# The server refuses to run as root, so as root the cluster belongs to the postgres OS user.
wc_pg_as_owner()
{
    if wc_is_root; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

wc_port_in_use()
{
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

wc_free_port()
{
    local port i
    for ((i = 0; i < 200; i++)); do
        port=$((20000 + RANDOM % 40000))
        if ! wc_port_in_use "$port"; then
            echo "$port"
            return 0
        fi
    done
    wc_die "no free loopback port found"
}

wc_pg_init()
{
    local dir=$1 mode=${2:-}
    local data=$dir/data
    [[ -x $WC_PG_BIN/initdb ]] || wc_die "PostgreSQL 15 not found in $WC_PG_BIN"
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    data=$dir/data

    (umask 077 && openssl rand -hex 16 >"$dir/korlin.password")
    if wc_is_root; then
        id postgres >/dev/null 2>&1 || wc_die "the postgres OS user is missing (is postgresql-15 installed?)"
        chown -R postgres:postgres "$dir"
        runuser -u postgres -- test -w "$dir" \
            || wc_die "the postgres OS user cannot write to $dir; use a directory that it can reach"
    fi
    chmod 700 "$dir"

    wc_pg_as_owner "$WC_PG_BIN/initdb" -D "$data" -U "$WC_PG_USER" --pwfile="$dir/korlin.password" \
        --auth-local=trust --auth-host=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; wc_die "initdb failed"; }

    # Self-signed: clients in sslmode=require do not verify, and a verifying client can take this file as root.
    wc_pg_as_owner openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
        -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost \
        -keyout "$data/server.key" -out "$data/server.crt" 2>/dev/null \
        || wc_die "could not make the server certificate"
    wc_pg_as_owner chmod 600 "$data/server.key"

    # The socket lives in the cluster directory unless that path is too long for a socket name.
    local sockdir=$dir
    if ((${#dir} > 90)); then
        sockdir=''
    fi

    wc_pg_as_owner tee -a "$data/postgresql.conf" >/dev/null <<EOF

# private cluster of wColvarin's scripts
listen_addresses = '127.0.0.1'
unix_socket_directories = '$sockdir'
unix_socket_permissions = 0700
ssl = on
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'
password_encryption = 'scram-sha-256'
max_connections = 100
EOF
    if [[ $mode == fast ]]; then
        wc_pg_as_owner tee -a "$data/postgresql.conf" >/dev/null <<EOF
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
    fi

    # korlin over TCP from loopback only, with or without SSL; local socket trusted (only the owner reaches it).
    wc_pg_as_owner tee "$data/pg_hba.conf" >/dev/null <<EOF
local     all all                  trust
hostssl   all $WC_PG_USER 127.0.0.1/32 scram-sha-256
hostnossl all $WC_PG_USER 127.0.0.1/32 scram-sha-256
EOF
}

wc_pg_running()
{
    [[ -n $WC_PG_DIR ]] && wc_pg_as_owner "$WC_PG_BIN/pg_ctl" -D "$WC_PG_DIR/data" status >/dev/null 2>&1
}

wc_pg_start()
{
    local dir wanted=${2:-} port attempt
    dir=$(cd "$1" && pwd)
    [[ -f $dir/data/PG_VERSION ]] || wc_die "no cluster in $dir"
    if wc_pg_as_owner "$WC_PG_BIN/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
        wc_die "the cluster in $dir is already running; stop it first with:" \
            "${WC_PG_BIN}/pg_ctl -D $dir/data -m fast stop (as its owner)"
    fi

    WC_PG_DIR=$dir
    WC_PG_PASSWORD=$(cat "$dir/korlin.password")
    WC_PG_CERT=$dir/data/server.crt
    wc_on_exit wc_pg_stop

    for attempt in 1 2 3 4 5; do
        if [[ -n $wanted && $attempt -eq 1 ]] && ! wc_port_in_use "$wanted"; then
            port=$wanted
        else
            port=$(wc_free_port)
        fi
        # Another server may take the port between the check and the start: that attempt's complaint goes to the
        # log, and only a start that fails every time is shown.
        if wc_pg_as_owner "$WC_PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "-p $port" start >/dev/null 2>>"$dir/pg_ctl.log"; then
            WC_PG_PORT=$port
            break
        fi
        wc_log "PostgreSQL did not start on port $port (attempt $attempt)"
    done
    [[ -n $WC_PG_PORT ]] || {
        cat "$dir/pg_ctl.log" >&2
        tail -n 20 "$dir/server.log" >&2
        wc_die "PostgreSQL did not start"
    }

    local i
    for ((i = 0; i < 60; i++)); do
        if "$WC_PG_BIN/pg_isready" -q -h 127.0.0.1 -p "$WC_PG_PORT" -d postgres; then
            return 0
        fi
        sleep 0.5
    done
    tail -n 20 "$dir/server.log" >&2
    wc_die "PostgreSQL on port $WC_PG_PORT does not answer"
}

wc_pg_stop()
{
    if wc_pg_running; then
        wc_pg_as_owner "$WC_PG_BIN/pg_ctl" -D "$WC_PG_DIR/data" -m fast -w -t 60 stop >/dev/null \
            || wc_log "PostgreSQL in $WC_PG_DIR did not stop cleanly"
    fi
    WC_PG_DIR=''
}

wc_psql()
{
    local db=$1
    shift
    PGPASSWORD=$WC_PG_PASSWORD PGSSLMODE=require PGCONNECT_TIMEOUT=15 PGOPTIONS="-c client_min_messages=warning" \
        psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$WC_PG_PORT" -U "$WC_PG_USER" -d "$db" "$@"
}
