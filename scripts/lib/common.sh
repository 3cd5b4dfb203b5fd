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

trap wc_run_cleanups EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
