# shellcheck shell=bash
# The fuzz pass of scripts/test: the fuzz targets of fuzz/ built with clang in a build directory of their own,
# then each run for a few seconds from its committed corpus. Sourced, never run.
#
#   wc_fuzz_build BUILD_DIR  installs clang when missing, configures and builds the targets
#   wc_fuzz_run BUILD_DIR    runs them; returns non-zero when a target fails (crash, sanitizer report, leak, time-out)
#   wc_fuzz_pass BUILD_DIR   both
#
# WCOLVARIN_FUZZ_SECONDS: seconds per target (default 10). New inputs go to a scratch directory; the committed
# corpus is only read. A failing input is kept in BUILD_DIR/artifacts.

WC_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
WC_FUZZ_CXX=clang++-14

wc_fuzz_deps()
{
    local pkg missing=()
    for pkg in "${WC_FUZZ_PACKAGES[@]}"; do
        dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null | grep -q '^ii' || missing+=("$pkg")
    done
    if [[ ${#missing[@]} -gt 0 ]]; then
        wc_log "installing: ${missing[*]}"
        wc_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
        wc_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

wc_fuzz_build()
{
    local build_dir=$1 start=$SECONDS
    # Called after "||", where errexit is off: each step's failure is returned by hand.
    wc_fuzz_deps || return 1
    cmake -S "$WCOLVARIN_ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER="$WC_FUZZ_CXX" -DWCOLVARIN_BUILD_TESTS=OFF -DWCOLVARIN_BUILD_FUZZ=ON \
        -DWCOLVARIN_WARNINGS_AS_ERRORS=ON >/dev/null || return 1
    cmake --build "$build_dir" -j2 --target fuzzers || return 1
    wc_log "fuzzing: build $((SECONDS - start)) s"
}

wc_fuzz_run()
{
    local build_dir=$1 seconds=${WCOLVARIN_FUZZ_SECONDS:-10} status=0
    local corpus target scratch log runs
    mkdir -p "$build_dir/artifacts"
    for corpus in "$WCOLVARIN_ROOT"/fuzz/corpus/*/; do
        target=$(basename "$corpus")
        scratch=$(mktemp -d "${TMPDIR:-/tmp}/wcolvarin-fuzz.XXXXXX")
        log=$scratch/log
        if "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
            -artifact_prefix="$build_dir/artifacts/$target-" "$scratch" "$corpus" >"$log" 2>&1; then
            runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
            wc_log "fuzzing: $target ${runs:-?} inputs in $seconds s, no failure"
        else
            status=1
            tail -n 60 "$log" >&2
            wc_log "fuzzing: $target FAILED; the input is in $build_dir/artifacts"
        fi
        rm -rf "$scratch"
    done
    return "$status"
}

wc_fuzz_pass()
{
    wc_fuzz_build "$1" || return 1
    wc_fuzz_run "$1"
}
