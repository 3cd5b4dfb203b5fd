# shellcheck shell=bash
# A throwaway certificate authority and a server certificate for 127.0.0.1 and localhost signed by it,
# for HTTPS on loopback. Sourced, never run.
#
#   wc_make_test_certs DIR   writes DIR/ca.crt, DIR/ca.key, DIR/server.crt, DIR/server.key

wc_make_test_certs()
{
    local dir=$1
    mkdir -p "$dir"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
        -subj '/CN=wColvarin test CA' -keyout "$dir/ca.key" -out "$dir/ca.crt" 2>/dev/null \
        || wc_die "could not make the test CA"
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -subj /CN=localhost -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null \
        || wc_die "could not make the server key"
    printf '%s\n' 'basicConstraints = critical, CA:FALSE' \
        'keyUsage = critical, digitalSignature, keyEncipherment' \
        'extendedKeyUsage = serverAuth' \
        'subjectAltName = IP:127.0.0.1, DNS:localhost' >"$dir/server.ext"
    openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial \
        -days 30 -extfile "$dir/server.ext" -out "$dir/server.crt" 2>/dev/null \
        || wc_die "could not sign the server certificate"
    rm -f "$dir/server.csr" "$dir/server.ext" "$dir/ca.srl"
    chmod 600 "$dir/ca.key" "$dir/server.key"
}
