# shellcheck shell=bash
# The sanitizer pass of scripts/test: the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a build directory of its own and run against the same cluster. Sourced, never run.
#
#   wc_sanitize_build BUILD_DIR                  configure and build
#   wc_sanitize_run BUILD_DIR [CTEST ARGS...]    run ctest on that build; returns ctest's status
#   wc_sanitize_pass BUILD_DIR [CTEST ARGS...]   both

WC_SANITIZE_SUPPRESSIONS=$WCOLVARIN_ROOT/scripts/lib/lsan.supp

wc_sanitize_build()
{
    local build_dir=$1 start=$SECONDS
    # Called after "||", where errexit is off: each step's failure is returned by hand.
    cmake -S "$WCOLVARIN_ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWCOLVARIN_SANITIZE=ON \
        -DWCOLVARIN_WARNINGS_AS_ERRORS=ON >/dev/null \
        || return 1
    cmake --build "$build_dir" -j2 || return 1
    wc_log "sanitizers: build $((SECONDS - start)) s"
}

wc_sanitize_run()
{
    local build_dir=$1 start=$SECONDS status=0
    shift
    # Every report stops the process that made it; leaks count, except the few that the libraries under us keep
    # on purpose until the process ends (listed, with reasons, in the suppressions file).
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1 \
        LSAN_OPTIONS="suppressions=$WC_SANITIZE_SUPPRESSIONS:print_suppressions=0" \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ctest --test-dir "$build_dir" --output-on-failure -j2 "$@" || status=$?
    wc_log "sanitizers: tests $((SECONDS - start)) s, ctest exit status $status"
    return "$status"
}

wc_sanitize_pass()
{
    wc_sanitize_build "$1" || return 1
    wc_sanitize_run "$@"
}
