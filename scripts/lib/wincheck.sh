# shellcheck shell=bash
# The Windows check of scripts/test: keeps src/ compilable for Windows on a machine that has neither Windows nor
# MSVC. Every file of src/, and every test that tests/windows.cmake builds, is compiled for Windows by mingw-w64 in
# syntax-only mode, with copies of the Qt, libpq, libcurl, PCRE2, qpdf, RapidJSON, libxlsxwriter (and, for the
# tests, GoogleTest) header folders as the only library headers (the cross compiler never looks in /usr/include, where
# glibc's POSIX headers live), and with POSIX-only headers shadowed by headers that stop the compile. Sourced, never
# run.
#
#   wc_windows_check BUILD_DIR   self-test, then the files; returns non-zero on any failure
#
# What it proves: no POSIX-only header is reached on the Windows side of those files, the Windows branches of the
# platform seams compile against the Windows SDK's declarations (mingw-w64's), and no other file of src/ branches on
# the platform or includes a POSIX-only header. What it does not: linking, MSVC's own diagnostics, a Windows build
# of Qt (the copies are the Linux build's headers: the same API, with Q_OS_WIN chosen by the compiler's own _WIN32,
# but Linux's feature configuration), nor anything at run time.

# The POSIX thread model: its standard library has std::thread and std::mutex, as MSVC's has (the win32 one of
# GCC 12 does not), and reaches <pthread.h> for them, deep inside.
WC_WIN_CXX=x86_64-w64-mingw32-g++-posix
# POSIX-only headers, none of them in MSVC. mingw-w64 ships some (unistd.h, pthread.h, dirent.h, sys/time.h, ...):
# shadowing is what stops those; for the others it gives a clearer message than "no such file".
WC_WIN_POSIX_HEADERS=(
    poll.h sys/socket.h unistd.h sys/select.h sys/un.h sys/wait.h sys/mman.h sys/resource.h sys/ioctl.h sys/uio.h
    sys/time.h sys/param.h sys/utsname.h netinet/in.h netinet/tcp.h arpa/inet.h netdb.h dirent.h dlfcn.h pthread.h
    termios.h pwd.h grp.h syslog.h strings.h libgen.h fnmatch.h glob.h spawn.h
)
# The only files of src/ that may branch on the platform.
# The desktop's "open" (FileOpener) asks Linux's own registry of PDF programs first.
WC_WIN_SEAMS=(src/db/SocketWait.cpp src/core/SystemFolders.cpp src/documents/FileOpener.cpp)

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
    local qt pq curl pcre2 qpdf rapidjson xlsxwriter gtest
    qt=$(pkg-config --variable=includedir Qt6Core)
    pq=$(pkg-config --variable=includedir libpq)
    curl=$(pkg-config --variable=includedir libcurl)
    pcre2=$(pkg-config --variable=includedir libpcre2-8)
    qpdf=$(pkg-config --variable=includedir libqpdf)
    rapidjson=$(pkg-config --variable=includedir RapidJSON)
    xlsxwriter=$(pkg-config --variable=includedir xlsxwriter)
    gtest=$(pkg-config --variable=includedir gtest)
    printf '%s
' "$qt/QtCore" "$qt/QtGui" "$qt/QtWidgets" "$qt/QtCharts" "$qt/QtTest" "$pq/libpq-fe.h" \
        "$pq/postgres_ext.h" "$pq/pg_config_ext.h" "$curl/curl" "$pcre2/pcre2.h" "$qpdf/qpdf" "$rapidjson/rapidjson" \
        "$xlsxwriter/xlsxwriter.h" "$xlsxwriter/xlsxwriter" "$gtest/gtest"
}

# The definitions the Linux build gives the program's own code, plus those a Windows build adds.
wc_windows_defines()
{
    local commands=$1/compile_commands.json
    [[ -f $commands ]] || wc_die "$commands is missing: configure the build first"
    grep -F 'wcolvarin_gui.dir/' "$commands" | grep -oE -- '-D[A-Za-z0-9_]+(=[A-Za-z0-9_.]*)?( |$)' \
        | sed 's/ $//' | sort -u
    # As the WIN32 branch of CMakeLists.txt gives them.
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
    # libxlsxwriter includes <strings.h> only when the compiler is not MSVC, which the Windows build is; the cross
    # compiler is not, so its copy goes without that line rather than let the check wave the header through.
    perl -0pi -e 's/#ifndef _MSC_VER\n#include <strings\.h>\n#endif\n//' "$dir/include/libs/xlsxwriter/utility.h" \
        || return 1
    for header in "${WC_WIN_POSIX_HEADERS[@]}"; do
        mkdir -p "$dir/posix-only/$(dirname "$header")"
        printf '#error "<%s> is POSIX-only; Windows code reaches the system through a platform seam"\n' "$header" \
            >"$dir/posix-only/$header"
    done
    # The standard library's threads need the real one; our files and the headers they include directly may not.
    {
        printf '#if __INCLUDE_LEVEL__ <= 2\n'
        cat "$dir/posix-only/pthread.h"
        printf '#else\n#include_next <pthread.h>\n#endif\n'
    } >"$dir/posix-only/pthread.h.new"
    mv "$dir/posix-only/pthread.h.new" "$dir/posix-only/pthread.h"
    {
        printf '#!/bin/sh\nexec %s -std=c++20 -w' "$WC_WIN_CXX"
        printf ' %s' "${defines[@]}" "-I$dir/posix-only" "-I$WCOLVARIN_ROOT/src" "-I$dir/include/qt6"
        printf ' -I%s' "$dir/include/qt6/QtCore" "$dir/include/qt6/QtGui" "$dir/include/qt6/QtWidgets" \
            "$dir/include/qt6/QtCharts"
        printf ' -I%s "$@"\n' "$dir/include/libs"
    } >"$dir/cxx"
    # check-one FILE MARKER: the marker records a pass. check-test gives a test its shared helpers, QtTest, and
    # the folder of empty stand-ins for the output of moc, which only the real build makes.
    mkdir -p "$dir/moc"
    cat >"$dir/check-one" <<EOF
#!/bin/sh
"$dir/cxx" -fsyntax-only -include "$dir/prelude.h" "\$1" && touch "\$2"
EOF
    cat >"$dir/check-test" <<EOF
#!/bin/sh
"$dir/cxx" -fsyntax-only -include "$dir/prelude.h" -I"$WCOLVARIN_ROOT/tests/support" -I"$dir/include/qt6/QtTest" \\
    -I"$dir/moc" -DCOURIER_GOLDEN_DIR='""' -DPICKUP_GOLDEN_DIR='""' -DWCOLVARIN_SOURCE_DIR='""' "\$1" && touch "\$2"
EOF
    chmod +x "$dir/cxx" "$dir/check-one" "$dir/check-test"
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
#define POINTERHOLDER_TRANSITION 4
#include <QApplication>
#include <QStandardPaths>
#include <QWidget>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <mutex>
#include <pcre2.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <shlobj.h>
#include <thread>
#include <winsock2.h>
#include <xlsxwriter.h>
std::mutex probeMutex;
int probe()
{
    std::thread worker([] { const std::lock_guard<std::mutex> lock(probeMutex); });
    worker.join();
    return WSAPoll(nullptr, 0, 0) + static_cast<int>(PQsocket(nullptr));
}
EOF
    if ! wc_windows_compile "$dir" "$probe/libraries.cpp" >"$probe/out" 2>&1; then
        wc_log "windows self-test: the libraries themselves do not compile for Windows:"
        cat "$probe/out" >&2
        status=1
    fi
    rm -rf "$probe"
    return "$status"
}

# Platform branches and POSIX-only headers belong in the seams alone, so the rest of src/ is the same code on every
# system, including the parts the Windows compile does not reach.
wc_windows_seams_only()
{
    local file status=0 headers branch include
    headers=$(printf '%s|' "${WC_WIN_POSIX_HEADERS[@]}")
    headers=${headers%|}
    branch='^\s*#\s*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|Q_OS_|__linux__|__unix__|__APPLE__)'
    include="^\\s*#\\s*include\\s*<(${headers//./\\.})>"
    while IFS= read -r file; do
        if [[ " ${WC_WIN_SEAMS[*]} " != *" $file "* ]]; then
            wc_log "windows check: $file branches on the platform or includes a POSIX-only header outside the" \
                "seams (${WC_WIN_SEAMS[*]})"
            status=1
        fi
    done < <(cd "$WCOLVARIN_ROOT" && grep -rlE -e "$branch" -e "$include" src | sort)
    return "$status"
}

# The files given that have changed since they last passed, each followed by its marker. A file is passed again
# while neither it nor any header of the folders given has changed (nor the compiler, the library headers or this
# script: they clear the whole folder).
wc_windows_pending()
{
    local dir=$1 headers file key
    local -a folders
    IFS=: read -ra folders <<<"$2"
    shift 2
    headers=$(find "${folders[@]}" -name '*.h' -print0 | sort -z | xargs -0 cat | sha256sum)
    for file in "$@"; do
        key=$({ printf '%s\n' "$headers" "$file"; cat "$file"; } | sha256sum)
        [[ -e $dir/passed/${key%% *} ]] || printf '%s\0%s\0' "$file" "$dir/passed/${key%% *}"
    done
}

wc_windows_check()
{
    local build_dir=$1 dir=$1/windows-check start=$SECONDS status=0 file src=$WCOLVARIN_ROOT/src
    local tests=$WCOLVARIN_ROOT/tests
    local -a files test_files pending=() pending_tests=()
    [[ -f $build_dir/compile_commands.json ]] || wc_die "configure $build_dir before the Windows check"
    wc_windows_install_compiler || return 1
    wc_windows_prepare "$build_dir" "$dir" || return 1
    wc_windows_self_test "$dir" || return 1
    wc_windows_seams_only || status=1
    mkdir -p "$dir/passed"
    mapfile -t files < <(find "$src" -name '*.cpp' -o -name '*.h' | sort)
    mapfile -d '' pending < <(wc_windows_pending "$dir" "$src" "${files[@]}")
    # Headers are compiled on their own as well; -w keeps the output to errors (and quiet about "#pragma once").
    if [[ ${#pending[@]} -gt 0 ]]; then
        printf '%s\0' "${pending[@]}" | xargs -0 -P 2 -n 2 "$dir/check-one" || status=1
    fi
    # The tests that a Windows build compiles, as tests/windows.cmake lists them.
    mapfile -t test_files < <(grep -oE '[a-z]+/[A-Za-z]+\.cpp' "$tests/windows.cmake" | sed "s|^|$tests/|")
    while IFS= read -r file; do
        touch "$dir/moc/$file"
    done < <(grep -ohE '^#include "[A-Za-z]+\.moc"' "${test_files[@]}" | cut -d'"' -f2)
    mapfile -d '' pending_tests < <(wc_windows_pending "$dir" "$src:$tests" "${test_files[@]}")
    if [[ ${#pending_tests[@]} -gt 0 ]]; then
        printf '%s\0' "${pending_tests[@]}" | xargs -0 -P 2 -n 2 "$dir/check-test" || status=1
    fi
    wc_log "windows: ${#files[@]} files of src/ and ${#test_files[@]} of tests/," \
        "$(((${#pending[@]} + ${#pending_tests[@]}) / 2)) compiled, in $((SECONDS - start)) s, status $status"
    return "$status"
}
