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

# The demo: the company directory with two companies, the courier localities, and one business database per
# company filled with the demo contents.
WC_DEMO_BUSINESS_DBS=(korlin1 arvela)

wc_erp_demo_business_db()
{
    local db=$1 seed serie
    case $db in
        korlin1) seed=0 serie=TSN ;;
        arvela) seed=1 serie=ARV ;;
        *) wc_die "no demo data for $db" ;;
    esac
    wc_psql postgres -c "drop database if exists \"$db\""
    wc_erp_db "$db" business.sql "demo/$db.sql"
    wc_psql "$db" -v seed="$seed" -v serie="$serie" -f "$WC_ERP_DIR/demo/business.sql" >/dev/null
}

wc_erp_demo_databases()
{
    local db
    for db in korlin_mob korlin_gen; do
        wc_psql postgres -c "drop database if exists \"$db\""
    done
    wc_erp_db korlin_mob korlin_mob.sql demo/korlin_mob.sql
    wc_erp_db korlin_gen korlin_gen.sql
    wc_erp_load_localities korlin_gen
    for db in "${WC_DEMO_BUSINESS_DBS[@]}"; do
        wc_erp_demo_business_db "$db"
    done
}
