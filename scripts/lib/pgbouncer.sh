# shellcheck shell=bash disable=SC2034 # WC_BOUNCER_PORT is read by the sourcing script
# PgBouncer on loopback in front of the cluster that wc_pg_start started, pooling per transaction, with TLS towards
# its clients so that their SSL modes (require, prefer) mean what they mean against PostgreSQL, and a server that
# restarted tried again after 1 s (the default 15 s holds every waiting statement that long). Sourced, never run.
#
#   wc_bouncer_start DIR CERT KEY [POOL]   start it (POOL server sessions per database and user, default 20);
#                                          stopped again on exit. Sets WC_BOUNCER_PORT.

WC_BOUNCER_DIR=''
WC_BOUNCER_PORT=''

wc_bouncer_start()
{
    local dir=$1 cert=$2 key=$3 pool=${4:-20} port
    command -v pgbouncer >/dev/null 2>&1 || wc_die "pgbouncer is not installed"
    [[ -n $WC_PG_PORT ]] || wc_die "start PostgreSQL before PgBouncer"
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    cp "$cert" "$dir/client-tls.crt"
    cp "$key" "$dir/client-tls.key"
    (umask 077 && printf '"%s" "%s"\n' "$WC_PG_USER" "$WC_PG_PASSWORD" >"$dir/userlist.txt")
    port=$(wc_free_port)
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
client_tls_sslmode = allow
client_tls_cert_file = $dir/client-tls.crt
client_tls_key_file = $dir/client-tls.key
server_tls_sslmode = prefer
ignore_startup_parameters = extra_float_digits
server_login_retry = 1
CONF
    # PgBouncer refuses to run as root: as root it runs as the cluster's owner.
    if wc_is_root; then
        chown -R postgres:postgres "$dir"
    fi
    chmod 700 "$dir"
    chmod 600 "$dir/client-tls.key" "$dir/userlist.txt"
    WC_BOUNCER_DIR=$dir
    wc_on_exit wc_bouncer_stop
    wc_pg_as_owner pgbouncer -q -d "$dir/pgbouncer.ini" \
        || { cat "$dir/pgbouncer.log" >&2; wc_die "PgBouncer did not start"; }
    local i
    for ((i = 0; i < 60; i++)); do
        if "$WC_PG_BIN/pg_isready" -q -h 127.0.0.1 -p "$port" -d postgres; then
            WC_BOUNCER_PORT=$port
            return 0
        fi
        sleep 0.5
    done
    tail -n 20 "$dir/pgbouncer.log" >&2
    wc_die "PgBouncer on port $port does not answer"
}

wc_bouncer_stop()
{
    local pid i
    if [[ -n $WC_BOUNCER_DIR && -f $WC_BOUNCER_DIR/pgbouncer.pid ]]; then
        pid=$(cat "$WC_BOUNCER_DIR/pgbouncer.pid")
        kill "$pid" 2>/dev/null || true
        for ((i = 0; i < 50; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    WC_BOUNCER_DIR=''
}
