#!/bin/sh
# Builds the Debian package from a build folder, checks what it holds, installs it with apt as a
# player would, and runs the installed programs. Needs root (apt); skipped (77) otherwise.
# Usage: deb_package_test.sh BUILD_DIR
set -u
build=$1
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
    echo "SKIP: needs root, apt-get and dpkg-shlibdeps"
    exit 77
fi
work=$(mktemp -d /tmp/zorv-deb-XXXXXX)
installed_before=$(dpkg-query -W -f '${Status}' zorv-launcher 2>/dev/null | grep -c "install ok installed")
cleanup() {
    [ "$installed_before" -eq 0 ] && apt-get remove -y zorv-launcher >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/zorv-launcher_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no zorv-launcher_*.deb in $work"

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
for f in ./usr/bin/zorv-launcher ./usr/bin/zorv-update ./usr/bin/zorv-publish \
         ./usr/share/applications/zorv-launcher.desktop; do
    grep -qx "$f" "$work/files" || fail "$f is not in the package"
done
for size in 16 24 32 48 64 128 256; do
    grep -qx "./usr/share/icons/hicolor/${size}x${size}/apps/zorv-launcher.png" "$work/files" ||
        fail "no ${size}x${size} icon"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6webenginewidgets6 libcurl4 libarchive13 fonts-dejavu-core; do
    echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done

# The desktop entry's command, read as a desktop environment reads it (the file's string
# escapes, then the quoting of Exec), makes and names the game folder under the user's home.
exec_line=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/zorv-launcher.desktop |
    sed -n 's/^Exec=//p')
command=$(printf '%s' "$exec_line" | python3 -c '
import re, shlex, sys
line = sys.stdin.read().replace("\\\\", "\\")
print(re.sub(r"\\([$`])", r"\1", shlex.split(line)[2]))')
[ "$command" = 'mkdir -p "$HOME/Games/ZORV" && exec zorv-launcher --dir "$HOME/Games/ZORV"' ] ||
    fail "the desktop entry runs: $command"

cp "$deb" "$work/pkg.deb"
(cd "$work" && apt-get install -y ./pkg.deb) >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
/usr/bin/zorv-update --help >"$work/update.out" 2>&1 || { cat "$work/update.out"; fail "zorv-update --help"; }
env -u DISPLAY -u QT_QPA_PLATFORM /usr/bin/zorv-launcher --help >"$work/launcher.out" 2>&1 ||
    { cat "$work/launcher.out"; fail "zorv-launcher --help"; }
grep -q -- "--dir" "$work/launcher.out" || fail "zorv-launcher --help says nothing of --dir"
/usr/bin/zorv-publish --help >/dev/null 2>&1 || fail "zorv-publish --help"
echo "PASS"
