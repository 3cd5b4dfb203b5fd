# shellcheck shell=bash
# A throwaway certificate authority and a server certificate for 127.0.0.1 and localhost signed by it,
# for HTTPS on loopback. Sourced, never run.
#
#   wc_make_test_certs DIR   writes DIR/ca.crt, DIR/ca.key, DIR/server.crt, DIR/server.key
#   wc_make_test_cert DIR NAME SAN   after wc_make_test_certs: DIR/NAME.crt and DIR/NAME.key, signed by DIR/ca.crt,
#                                    for the subjectAltName SAN (e.g. DNS:db.example.test)

wc_make_test_certs()
{
    local dir=$1
    mkdir -p "$dir"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
        -subj '/CN=wColvarin test CA' -keyout "$dir/ca.key" -out "$dir/ca.crt" 2>/dev/null \
        || wc_die "could not make the test CA"
    wc_make_test_cert "$dir" server 'IP:127.0.0.1, DNS:localhost'
    chmod 600 "$dir/ca.key"
}

wc_make_test_cert()
{
    local dir=$1 name=$2 san=$3 cn
    # The common name: the first DNS name of the list, else its first entry.
    cn=$san
    [[ $san == *DNS:* ]] && cn=${san#*DNS:}
    cn=${cn%%,*}
    cn=${cn#*:}
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -subj "/CN=$cn" -keyout "$dir/$name.key" -out "$dir/$name.csr" 2>/dev/null \
        || wc_die "could not make the key of $name"
    printf '%s\n' 'basicConstraints = critical, CA:FALSE' \
        'keyUsage = critical, digitalSignature, keyEncipherment' \
        'extendedKeyUsage = serverAuth' \
        "subjectAltName = $san" >"$dir/$name.ext"
    openssl x509 -req -in "$dir/$name.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial \
        -days 30 -extfile "$dir/$name.ext" -out "$dir/$name.crt" 2>/dev/null \
        || wc_die "could not sign the certificate of $name"
    rm -f "$dir/$name.csr" "$dir/$name.ext" "$dir/ca.srl"
    chmod 600 "$dir/$name.key"
}
