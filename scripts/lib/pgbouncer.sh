# shellcheck shell=bash disable=SC2034 # WC_BOUNCER_PORT is read by the sourcing script
# PgBouncer on loopback in front of the cluster that wc_pg_start started, pooling per transaction, with TLS towards
# its clients so that their SSL modes (require, prefer) mean what they mean against PostgreSQL, or, when asked, without
# TLS; a server that restarted is tried again after 1 s (the default 15 s holds every waiting statement that long).
# Sourced, never run.
#
#   wc_bouncer_start DIR CERT KEY [POOL]   start one (POOL server sessions per database and user, default 20);
#                                          stopped again on exit. Sets WC_BOUNCER_PORT. Empty CERT and KEY: one
#                                          that offers its clients no TLS. Each call starts another instance.

WC_BOUNCER_DIRS=()
WC_BOUNCER_PORT=''

wc_bouncer_start()
{
    local dir=$1 cert=$2 key=$3 pool=${4:-20} port
    command -v pgbouncer >/dev/null 2>&1 || wc_die "pgbouncer is not installed"
    [[ -n $WC_PG_PORT ]] || wc_die "start PostgreSQL before PgBouncer"
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    local tls="client_tls_sslmode = disable"
    if [[ -n $cert ]]; then
        cp "$cert" "$dir/client-tls.crt"
        cp "$key" "$dir/client-tls.key"
        chmod 600 "$dir/client-tls.key"
        tls="client_tls_sslmode = allow
client_tls_cert_file = $dir/client-tls.crt
client_tls_key_file = $dir/client-tls.key"
    fi
    (umask 077 && printf '"%s" "%s"\n' "$WC_PG_USER" "$WC_PG_PASSWORD" >"$dir/userlist.txt")
    ((${#WC_BOUNCER_DIRS[@]})) || wc_on_exit wc_bouncer_stop
    WC_BOUNCER_DIRS+=("$dir")
    # Another program may take the free port before PgBouncer binds it (test runs side by side): then another port.
    local attempt
    for ((attempt = 0; attempt < 5; attempt++)); do
        port=$(wc_free_port)
        rm -f "$dir/pgbouncer.log"
        wc_bouncer_config "$dir" "$port" "$pool" "$tls"
        wc_pg_as_owner pgbouncer -q -d "$dir/pgbouncer.ini" \
            || { cat "$dir/pgbouncer.log" >&2; wc_die "PgBouncer did not start"; }
        if wc_bouncer_wait "$dir" "$port"; then
            WC_BOUNCER_PORT=$port
            return 0
        fi
        grep -q 'Address already in use' "$dir/pgbouncer.log" 2>/dev/null || break
        wc_bouncer_stop_one "$dir"
    done
    tail -n 20 "$dir/pgbouncer.log" >&2
    wc_die "PgBouncer on port $port does not answer"
}

# Writes DIR/pgbouncer.ini for PORT, POOL and the client TLS lines TLS, and gives DIR to the cluster's owner.
wc_bouncer_config()
{
    local dir=$1 port=$2 pool=$3 tls=$4
    cat >"$dir/pgbouncer.ini" <<CONF
[databases]
* = host=127.0.0.1 port=$WC_PG_PORT

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
pidfile = $dir/pgbouncer.pid
logfile = $dir/pgbouncer.log
auth_type = scram-sha-256
auth_file = $dir/userlist.txt
pool_mode = transaction
default_pool_size = $pool
max_client_conn = 2000
$tls
server_tls_sslmode = prefer
ignore_startup_parameters = extra_float_digits
server_login_retry = 1
CONF
    # PgBouncer refuses to run as root: as root it runs as the cluster's owner.
    if wc_is_root; then
        chown -R postgres:postgres "$dir"
    fi
    chmod 700 "$dir"
    chmod 600 "$dir/userlist.txt"
}

# Waits up to 30 s for PgBouncer in DIR to answer on PORT; fails as soon as it logged that it gave up.
wc_bouncer_wait()
{
    local dir=$1 port=$2 i
    for ((i = 0; i < 60; i++)); do
        if "$WC_PG_BIN/pg_isready" -q -h 127.0.0.1 -p "$port" -d postgres; then
            return 0
        fi
        if grep -q 'FATAL' "$dir/pgbouncer.log" 2>/dev/null; then
            return 1
        fi
        sleep 0.5
    done
    return 1
}

wc_bouncer_stop_one()
{
    local dir=$1 pid i
    [[ -f $dir/pgbouncer.pid ]] || return 0
    pid=$(cat "$dir/pgbouncer.pid")
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
}

wc_bouncer_stop()
{
    local dir
    for dir in "${WC_BOUNCER_DIRS[@]}"; do
        wc_bouncer_stop_one "$dir"
    done
    WC_BOUNCER_DIRS=()
}
