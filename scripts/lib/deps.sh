# shellcheck shell=bash
# Installs the Debian packages that building, testing and running the demo need, only those missing.

WC_DEB_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev fonts-dejavu-core
    # The chart module; its CMake package needs the OpenGL one, which its Debian package does not pull in.
    qt6-charts-dev libqt6opengl6-dev
    libpq-dev libcurl4-openssl-dev rapidjson-dev libpcre2-dev libcpp-httplib-dev libssl-dev
    libxlsxwriter-dev
    # Reads the written workbooks back in the tests.
    libminizip-dev
    libqpdf-dev
    libgtest-dev googletest
    postgresql-15 postgresql-client pgbouncer
    openssl ca-certificates
    xvfb xauth x11-utils poppler-utils
    # One version, named: another clang-format lays some code out otherwise, another clang-tidy checks otherwise.
    clang-format-14 clang-tidy-14
)

wc_missing_packages()
{
    local installed pkg
    installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${WC_DEB_PACKAGES[@]}" 2>/dev/null || true)
    for pkg in "${WC_DEB_PACKAGES[@]}"; do
        grep -qx "$pkg ii *" <<<"$installed" || printf '%s\n' "$pkg"
    done
}

wc_install_deps()
{
    local missing
    mapfile -t missing < <(wc_missing_packages)
    if [[ ${#missing[@]} -eq 0 ]]; then
        return 0
    fi
    wc_log "installing: ${missing[*]}"
    wc_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    wc_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
