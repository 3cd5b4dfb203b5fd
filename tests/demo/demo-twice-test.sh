#!/usr/bin/env bash
# Runs scripts/demo twice on one fresh demo folder, with this build tree instead of a release build. The first run
# prints a label of the demo data and generates a shipment; the second, with a new cluster process and a new
# simulator, prints that shipment's label and deletes it. Neither run may print a warning of its own.
set -euo pipefail
build_dir=$1
driver=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/wcolvarin-demo-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 711 "$work" # the demo's cluster runs as another OS user when we are root

export WCOLVARIN_DEMO_DIR=$work/demo
export WCOLVARIN_DEMO_BUILD_DIR=$build_dir
unset XDG_RUNTIME_DIR # as on a fresh machine reached over ssh or in a container

for step in first second; do
    export WCOLVARIN_DEMO_COMMAND="\"$driver\" --ini \"\$WCOLVARIN_DEMO_INI\" --step $step --awb-file \"$work/awb\""
    status=0
    timeout -k 10 150 "$root/scripts/demo" >"$work/$step.out" 2>"$work/$step.err" || status=$?
    if ((status != 0)); then
        echo "demo run '$step' ended with status $status"
        cat "$work/$step.out" "$work/$step.err"
        tail -n 20 "$WCOLVARIN_DEMO_DIR/courier-sim.log" 2>/dev/null || true
        exit 1
    fi
    # Lines the demo writes itself are tagged; anything else on stderr came from a program it ran. The offscreen
    # platform's notes on what it cannot do are left out: a window on a display never prints them.
    if grep -v -E '^\[demo\] |^This plugin does not support ' "$work/$step.err" | grep -q .; then
        echo "demo run '$step' printed more than its own progress:"
        cat "$work/$step.err"
        exit 1
    fi
    if grep -i -E 'warn|error' "$work/$step.err"; then
        echo "demo run '$step' warned"
        exit 1
    fi
    grep -E '^(generated|printed)' "$work/$step.out" || true
done
grep -q . "$work/awb" || { echo "the first run kept no AWB number"; exit 1; }
echo "a shipment of the first demo run was printed and deleted in the second"
