#!/usr/bin/env bash
# Builds the .deb from this build tree, unpacks it into a temporary root and starts the installed program.
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -I "$deb" >/dev/null

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6core6 libpq5 libcurl4 libpcre2-8-0; do
    [[ $depends == *"$lib"* ]] || { echo "Depends lacks $lib: $depends"; exit 1; }
done

root=$work/root
dpkg -x "$deb" "$root"
for f in usr/bin/wColvarin usr/share/applications/wcolvarin.desktop \
    usr/share/icons/hicolor/scalable/apps/wcolvarin.svg usr/share/doc/wColvarin/wColvarin.ini.example; do
    [[ -e $root/$f ]] || { echo "missing from the package: $f"; exit 1; }
done
if dpkg -c "$deb" | grep -q -E 'courier-sim|\.a$|/include/'; then
    echo "the package carries files that are not the program's"
    exit 1
fi

# The installed program starts offscreen and stays up until it is closed.
HOME=$work/home QT_QPA_PLATFORM=offscreen "$root/usr/bin/wColvarin" >"$work/run.log" 2>&1 &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the installed program exited early:"
    cat "$work/run.log"
    exit 1
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "package $(basename "$deb") installs and starts"
