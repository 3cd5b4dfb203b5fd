# shellcheck shell=bash
# Creates the ERP's databases from erp/ on the running private cluster. Sourced, never run.

WC_ERP_DIR=$WCOLVARIN_ROOT/erp

wc_create_db()
{
    wc_psql postgres -c "create database \"$1\""
}

# wc_erp_db NAME SQL_FILE...: a new database NAME with the given scripts of erp/ loaded, in order.
wc_erp_db()
{
    local db=$1 file
    shift
    wc_create_db "$db"
    for file in "$@"; do
        wc_psql "$db" -f "$WC_ERP_DIR/$file" >/dev/null
    done
}

wc_erp_load_localities()
{
    wc_psql "$1" -c '\copy localitate_fan (localitate, judet) from pstdin with (format csv, header true)' \
        <"$WC_ERP_DIR/data/localitate_fan.csv"
}
