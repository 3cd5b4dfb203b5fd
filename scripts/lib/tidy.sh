# shellcheck shell=bash
# The static analysis of scripts/test: clang-tidy, with the checks of .clang-tidy, over every file of src/ that the
# build compiles, with the build's own compile commands, two files at a time. Sourced, never run.
#
#   wc_tidy BUILD_DIR   returns non-zero when clang-tidy reports anything at all
#
# Only the program's own code is analysed: the output of moc lives in the build directory and is not passed, and
# the libraries' headers are system headers, which clang-tidy does not report. A file passes again without being
# analysed while neither it, any header of src/, its compile command, .clang-tidy nor clang-tidy has changed.

WC_TIDY=clang-tidy-14

# The files of src/ in the compile commands, one a line.
wc_tidy_files()
{
    local commands=$1/compile_commands.json file
    [[ -f $commands ]] || wc_die "$commands is missing: configure the build first"
    grep -oE '^\s*"file": "[^"]+"' "$commands" | cut -d'"' -f4 | sort -u | while IFS= read -r file; do
        # qpdf's headers do not compile under clang 14 with libstdc++ 12 (a vector of its JSON class inside that
        # class); this file is the program's only door to the library, and GCC builds it with every warning.
        if [[ $file == "$WCOLVARIN_ROOT"/src/*.cpp && $file != "$WCOLVARIN_ROOT"/src/courier/PdfPages.cpp ]]; then
            printf '%s\n' "$file"
        fi
    done
}

# The files given that have not passed since they or what they depend on last changed, each followed by its marker.
wc_tidy_pending()
{
    local build_dir=$1 dir=$2 common file key
    shift 2
    common=$({
        "$WC_TIDY" --version
        cat "$WCOLVARIN_ROOT/.clang-tidy" "${BASH_SOURCE[0]}"
        find "$WCOLVARIN_ROOT/src" -name '*.h' -print0 | sort -z | xargs -0 cat
    } | sha256sum)
    for file in "$@"; do
        key=$({
            printf '%s\n' "$common" "$file"
            grep -F -- "$file" "$build_dir/compile_commands.json"
            cat "$file"
        } | sha256sum)
        [[ -e $dir/passed/${key%% *} ]] || printf '%s\0%s\0' "$file" "$dir/passed/${key%% *}"
    done
}

wc_tidy()
{
    local build_dir=$1 dir=$1/tidy start=$SECONDS status=0
    local -a files pending=()
    command -v "$WC_TIDY" >/dev/null 2>&1 || wc_die "$WC_TIDY is missing (Debian package clang-tidy-14)"
    mapfile -t files < <(wc_tidy_files "$build_dir")
    [[ ${#files[@]} -gt 0 ]] || wc_die "no file of src/ in $build_dir/compile_commands.json"
    mkdir -p "$dir/passed"
    # tidy-one FILE MARKER: the marker records a pass. A diagnostic fails the file even where .clang-tidy would let
    # it through as a warning; the counts of what the system headers held back are dropped.
    cat >"$dir/tidy-one" <<EOF
#!/bin/sh
out=\$("$WC_TIDY" -p "$build_dir" --quiet "\$1" 2>&1)
code=\$?
if [ \$code -eq 0 ] && ! printf '%s\n' "\$out" | grep -qE ': (warning|error): '; then
    touch "\$2"
    exit 0
fi
printf '%s\n' "\$out" | grep -vE '^[0-9]+ (warning|error)s? (and [0-9]+ errors? )?generated\.$'
exit 1
EOF
    chmod +x "$dir/tidy-one"
    mapfile -d '' pending < <(wc_tidy_pending "$build_dir" "$dir" "${files[@]}")
    if [[ ${#pending[@]} -gt 0 ]]; then
        printf '%s\0' "${pending[@]}" | xargs -0 -P 2 -n 2 "$dir/tidy-one" || status=1
    fi
    wc_log "tidy: ${#files[@]} files of src/, $((${#pending[@]} / 2)) analysed, in $((SECONDS - start)) s," \
        "status $status"
    return "$status"
}
