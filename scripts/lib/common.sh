# shellcheck shell=bash
# Shared helpers of scripts/test and scripts/demo. Sourced, never run.

# The repository root, whatever the caller's working directory.
WCOLVARIN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WCOLVARIN_ROOT

wc_log()
{
    printf '[%s] %s\n' "${WC_LOG_TAG:-wcolvarin}" "$*" >&2
}

wc_die()
{
    wc_log "error: $*"
    exit 1
}

wc_is_root()
{
    [[ $(id -u) -eq 0 ]]
}

# Runs a command with root rights: directly as root, else through sudo when there is one.
wc_as_root()
{
    if wc_is_root; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        wc_die "'$*' needs root rights and sudo is not installed"
    fi
}

# Phase timing: wc_phase NAME starts a phase and ends the previous one; wc_phase_end ends the last.
WC_PHASE_NAME=''
WC_PHASE_START=0

wc_phase_end()
{
    if [[ -n $WC_PHASE_NAME ]]; then
        wc_log "$WC_PHASE_NAME: $((SECONDS - WC_PHASE_START)) s"
        WC_PHASE_NAME=''
    fi
}

wc_phase()
{
    wc_phase_end
    WC_PHASE_NAME=$1
    WC_PHASE_START=$SECONDS
    wc_log "$1 ..."
}

# Background checks: wc_background NAME COMMAND... runs the command (a function too) beside the phases that follow,
# at the lowest CPU priority, so that the tests keep the cores whenever they want them and the check takes what they
# leave; its output is kept until wc_background_wait NAME prints it with the job's time and returns its status.
declare -A WC_BG_PID=() WC_BG_LOG=() WC_BG_START=()

wc_background()
{
    local name=$1 log
    shift
    log=$(mktemp "${TMPDIR:-/tmp}/wcolvarin-$name.XXXXXX")
    (
        renice -n 19 -p "$BASHPID" >/dev/null
        "$@"
    ) >"$log" 2>&1 &
    WC_BG_PID[$name]=$!
    WC_BG_LOG[$name]=$log
    WC_BG_START[$name]=$SECONDS
    wc_log "$name: started in the background"
}

wc_background_wait()
{
    local name=$1 status=0 waited=$SECONDS
    wait "${WC_BG_PID[$name]}" || status=$?
    cat "${WC_BG_LOG[$name]}" >&2
    rm -f "${WC_BG_LOG[$name]}"
    wc_log "$name: $((SECONDS - WC_BG_START[$name])) s in the background ($((SECONDS - waited)) s waited for)," \
        "status $status"
    unset "WC_BG_PID[$name]"
    return "$status"
}

# A job still running when the script stops (an error, Ctrl-C) is stopped with it.
# shellcheck disable=SC2317 # called from the exit trap
wc_background_stop()
{
    local name
    for name in "${!WC_BG_PID[@]}"; do
        kill -- "${WC_BG_PID[$name]}" 2>/dev/null || true
        wait "${WC_BG_PID[$name]}" 2>/dev/null || true
        rm -f "${WC_BG_LOG[$name]}"
    done
}

# A step that starts something registers the function that undoes it; they run on exit, last first.
WC_CLEANUPS=()

wc_on_exit()
{
    WC_CLEANUPS+=("$1")
}

wc_run_cleanups()
{
    local i
    for ((i = ${#WC_CLEANUPS[@]} - 1; i >= 0; i--)); do
        "${WC_CLEANUPS[i]}" || true
    done
    WC_CLEANUPS=()
}

trap 'wc_background_stop; wc_run_cleanups' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
