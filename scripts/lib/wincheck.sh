# shellcheck shell=bash
# The Windows check of scripts/test: keeps src/ compilable for Windows on a machine that has neither Windows nor
# MSVC. Every file of src/ is compiled for Windows by mingw-w64 in syntax-only mode, with copies of the Qt, libpq,
# libcurl, PCRE2 and RapidJSON header folders as the only library headers (the cross compiler never looks in
# /usr/include, where glibc's POSIX headers live), and with the POSIX-only headers that mingw-w64 itself ships but
# MSVC lacks shadowed by headers that stop the compile. Sourced, never run.
#
#   wc_windows_check BUILD_DIR   self-test, then every file of src/; returns non-zero on any failure
#
# What it proves: no POSIX-only header is reached on the Windows side of src/, the Windows branches of the platform
# seams compile against the real Windows SDK declarations (mingw-w64's), and no other file holds a platform branch.
# What it does not: linking, MSVC's own diagnostics, a Windows build of Qt (the copies are the Linux build's
# headers: the same API, with Q_OS_WIN chosen by the compiler's own _WIN32), nor anything at run time.

WC_WIN_CXX=x86_64-w64-mingw32-g++-win32
# POSIX-only headers: the first three are missing from mingw-w64 anyway, the rest it ships and MSVC does not.
WC_WIN_POSIX_HEADERS=(
    poll.h sys/socket.h unistd.h sys/select.h sys/un.h sys/wait.h sys/mman.h sys/resource.h sys/ioctl.h sys/uio.h
    sys/time.h sys/param.h sys/utsname.h netinet/in.h netinet/tcp.h arpa/inet.h netdb.h dirent.h dlfcn.h pthread.h
    termios.h pwd.h grp.h syslog.h strings.h libgen.h fnmatch.h glob.h spawn.h
)
# The only files of src/ that may branch on the platform.
WC_WIN_SEAMS=(src/db/SocketWait.cpp src/core/SystemFolders.cpp)

wc_windows_install_compiler()
{
    command -v "$WC_WIN_CXX" >/dev/null 2>&1 && return 0
    wc_log "installing: g++-mingw-w64-x86-64"
    wc_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    wc_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends g++-mingw-w64-x86-64
}

# The library header folders, as the Linux build finds them.
wc_windows_header_sources()
{
    local qt pq curl pcre2 rapidjson
    qt=$(pkg-config --variable=includedir Qt6Core)
    pq=$(pkg-config --variable=includedir libpq)
    curl=$(pkg-config --variable=includedir libcurl)
    pcre2=$(pkg-config --variable=includedir libpcre2-8)
    rapidjson=$(pkg-config --variable=includedir RapidJSON)
    printf '%s\n' "$qt/QtCore" "$qt/QtGui" "$qt/QtWidgets" "$pq/libpq-fe.h" "$pq/postgres_ext.h" \
        "$pq/pg_config_ext.h" "$curl/curl" "$pcre2/pcre2.h" "$rapidjson/rapidjson"
}

# The definitions the Linux build gives the program's own code, plus those a Windows build adds.
wc_windows_defines()
{
    local commands=$1/compile_commands.json
    [[ -f $commands ]] || wc_die "$commands is missing: configure the build first"
    grep -F 'wcolvarin_gui.dir/' "$commands" | grep -oE -- '-D[A-Za-z0-9_]+(=[A-Za-z0-9_.]*)?( |$)' | sed 's/ $//' | sort -u
    printf '%s\n' -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -DWIN32_LEAN_AND_MEAN -DNOMINMAX
}

# Copies the headers, writes the shadowing headers, the compile command and a precompiled Qt prelude into DIR;
# kept while nothing they depend on changes.
wc_windows_prepare()
{
    local build_dir=$1 dir=$2 stamp source header
    local -a sources defines
    mapfile -t sources < <(wc_windows_header_sources)
    mapfile -t defines < <(wc_windows_defines "$build_dir")
    stamp=$({
        "$WC_WIN_CXX" --version
        printf '%s\n' "${defines[@]}" "${WC_WIN_POSIX_HEADERS[@]}"
        find "${sources[@]}" -printf '%p %s %T@\n'
        cat "${BASH_SOURCE[0]}"
    } | sha256sum)
    [[ -f $dir/stamp && $(<"$dir/stamp") == "$stamp" ]] && return 0

    rm -rf "$dir"
    mkdir -p "$dir/include/qt6" "$dir/include/libs" "$dir/posix-only"
    for source in "${sources[@]}"; do
        case $source in
            */Qt*) cp -R "$source" "$dir/include/qt6/" || return 1 ;;
            *) cp -R "$source" "$dir/include/libs/" || return 1 ;;
        esac
    done
    for header in "${WC_WIN_POSIX_HEADERS[@]}"; do
        mkdir -p "$dir/posix-only/$(dirname "$header")"
        printf '#error "<%s> is POSIX-only; Windows code reaches the system through a platform seam"\n' "$header" \
            >"$dir/posix-only/$header"
    done
    {
        printf '#!/bin/sh\nexec %s -std=c++20 -w' "$WC_WIN_CXX"
        printf ' %s' "${defines[@]}" "-I$dir/posix-only" "-I$WCOLVARIN_ROOT/src" "-I$dir/include/qt6"
        printf ' -I%s' "$dir/include/qt6/QtCore" "$dir/include/qt6/QtGui" "$dir/include/qt6/QtWidgets"
        printf ' -I%s "$@"\n' "$dir/include/libs"
    } >"$dir/cxx"
    # shellcheck disable=SC2016 # $1 and $2 belong to the script written here
    printf '#!/bin/sh\n"%s" -fsyntax-only -include "%s" "$1" && touch "$2"\n' "$dir/cxx" "$dir/prelude.h" \
        >"$dir/check-one"
    chmod +x "$dir/cxx" "$dir/check-one"
    # Parsing Qt's headers is most of the work; done once, the check takes seconds.
    printf '#include <%s>\n' QtCore/QtCore QtGui/QtGui QtWidgets/QtWidgets >"$dir/prelude.h"
    "$dir/cxx" -x c++-header "$dir/prelude.h" -o "$dir/prelude.h.gch" || return 1
    printf '%s\n' "$stamp" >"$dir/stamp"
}

# Compiles the files given, two at a time; prints the compiler's errors.
wc_windows_compile()
{
    local dir=$1
    shift
    printf '%s\0' "$@" | xargs -0 -P 2 -n 4 "$dir/cxx" -fsyntax-only -include "$dir/prelude.h"
}

# Proves the check can fail: each of three POSIX-only headers must stop it, and a file using every library the
# program uses, the Windows SDK and the threads of the standard library must pass, or the failures prove nothing.
wc_windows_self_test()
{
    local dir=$1 header probe status=0
    probe=$(mktemp -d "${TMPDIR:-/tmp}/wcolvarin-wincheck.XXXXXX")
    for header in poll.h unistd.h sys/socket.h; do
        printf '#include <QString>\n#include <%s>\nint probe() { return 0; }\n' "$header" >"$probe/posix.cpp"
        if wc_windows_compile "$dir" "$probe/posix.cpp" >"$probe/out" 2>&1; then
            wc_log "windows self-test: <$header> was accepted"
            status=1
        elif ! grep -qF "$header" "$probe/out"; then
            wc_log "windows self-test: <$header> failed for another reason:"
            cat "$probe/out" >&2
            status=1
        fi
    done
    cat >"$probe/libraries.cpp" <<'EOF'
#define PCRE2_CODE_UNIT_WIDTH 8
#include <QApplication>
#include <QStandardPaths>
#include <QWidget>
#include <curl/curl.h>
#include <libpq-fe.h>
#include <mutex>
#include <pcre2.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <shlobj.h>
#include <thread>
#include <winsock2.h>
int probe() { return WSAPoll(nullptr, 0, 0) + static_cast<int>(PQsocket(nullptr)); }
EOF
    if ! wc_windows_compile "$dir" "$probe/libraries.cpp" >"$probe/out" 2>&1; then
        wc_log "windows self-test: the libraries themselves do not compile for Windows:"
        cat "$probe/out" >&2
        status=1
    fi
    rm -rf "$probe"
    return "$status"
}

# Platform branches belong in the seams alone, so the rest of src/ is the same code on every system.
wc_windows_seams_only()
{
    local file status=0
    while IFS= read -r file; do
        if [[ " ${WC_WIN_SEAMS[*]} " != *" $file "* ]]; then
            wc_log "windows check: $file branches on the platform outside the seams (${WC_WIN_SEAMS[*]})"
            status=1
        fi
    done < <(cd "$WCOLVARIN_ROOT" && grep -rlE '^\s*#\s*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|Q_OS_|__linux__|__unix__|__APPLE__)' src | sort)
    return "$status"
}

wc_windows_check()
{
    local build_dir=$1 dir=$1/windows-check start=$SECONDS status=0 headers file key
    local -a files pending=()
    [[ -f $build_dir/compile_commands.json ]] || wc_die "configure $build_dir before the Windows check"
    wc_windows_install_compiler || return 1
    wc_windows_prepare "$build_dir" "$dir" || return 1
    wc_windows_self_test "$dir" || return 1
    wc_windows_seams_only || status=1
    mapfile -t files < <(find "$WCOLVARIN_ROOT/src" -name '*.cpp' -o -name '*.h' | sort)
    # A file that passed is passed again while neither it nor any header of src/ has changed (nor the compiler,
    # the library headers or this script: they clear the whole folder).
    headers=$(find "$WCOLVARIN_ROOT/src" -name '*.h' -print0 | sort -z | xargs -0 cat | sha256sum)
    mkdir -p "$dir/passed"
    for file in "${files[@]}"; do
        key=$({ printf '%s\n' "$headers" "$file"; cat "$file"; } | sha256sum)
        [[ -e $dir/passed/${key%% *} ]] || pending+=("$file" "$dir/passed/${key%% *}")
    done
    # Headers are compiled on their own as well; -w keeps the output to errors (and quiet about "#pragma once").
    if [[ ${#pending[@]} -gt 0 ]]; then
        printf '%s\0' "${pending[@]}" | xargs -0 -P 2 -n 2 "$dir/check-one" || status=1
    fi
    wc_log "windows: ${#files[@]} files of src/, $((${#pending[@]} / 2)) compiled, in $((SECONDS - start)) s," \
        "status $status"
    return "$status"
}
