# shellcheck shell=bash disable=SC2034 # WC_SIM_PORT is read by the sourcing script
# The courier simulator (tools/courier-sim) in the background on a free loopback port, stopped again on exit.
# Sourced, never run.
#
#   wc_sim_start EXE DIR [OPTION...]   start EXE with these options besides its address, its log in
#                                      DIR/courier-sim.log; sets WC_SIM_PORT once it listens

WC_SIM_PID=''
WC_SIM_PORT=''

wc_sim_start()
{
    local exe=$1 dir=$2 i
    shift 2
    rm -f "$dir/sim.port"
    "$exe" --host 127.0.0.1 --port 0 --port-file "$dir/sim.port" "$@" >"$dir/courier-sim.log" 2>&1 &
    WC_SIM_PID=$!
    wc_on_exit wc_sim_stop
    for ((i = 0; i < 100; i++)); do
        [[ -s $dir/sim.port ]] && break
        kill -0 "$WC_SIM_PID" 2>/dev/null || { cat "$dir/courier-sim.log" >&2; wc_die "the courier simulator stopped"; }
        sleep 0.1
    done
    [[ -s $dir/sim.port ]] || wc_die "the courier simulator did not report its port"
    WC_SIM_PORT=$(tr -d '[:space:]' <"$dir/sim.port")
}

wc_sim_stop()
{
    if [[ -n $WC_SIM_PID ]]; then
        kill "$WC_SIM_PID" 2>/dev/null && wait "$WC_SIM_PID" 2>/dev/null
    fi
    WC_SIM_PID=''
}
