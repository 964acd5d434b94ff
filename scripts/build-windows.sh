#!/bin/sh
# Builds the engine, zorv-update, the Win32 toolkits with their demo and tests for Windows x64 with mingw-w64 (Debian's
# posix-thread GCC), statically linked: one .exe each, nothing to ship beside it; and the
# installer, zorv-launcher-setup.exe, with Debian's nsis.
#
# Installs the toolchain, Wine and what the libraries' builds run (Debian packages); builds the
# libraries once from Debian's own source packages (scripts/windows-library.sh) as static
# libraries into a cache folder outside the repository, named by their versions and a hash of
# their recipes, reused whenever it is there; then builds the project. Every compiling step runs
# under the machine's shared build lock, one library at a time.
#
#   WINDOWS_BUILD_DIR    build folder of the project (build-windows)
#   ZORV_WINDOWS_DEPS    where the libraries are kept (/var/cache/zorv-windows-deps)
#   ZORV_BUILD_LOCK      the shared build lock (/tmp/zorv-build.lock)
#   ZORV_NO_APT=1        installs nothing (the packages are there already)
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${WINDOWS_BUILD_DIR:-build-windows}
DEPS_ROOT=${ZORV_WINDOWS_DEPS:-/var/cache/zorv-windows-deps}
LOCK=${ZORV_BUILD_LOCK:-/tmp/zorv-build.lock}
JOBS=$(nproc)
HOST=x86_64-w64-mingw32
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
say() { echo "== windows: $*"; }
started=$(date +%s)

# --- Packages: the cross compiler, Wine, what the libraries' builds run, the installer's maker,
# and the X desktop the toolkits' tests run on (scripts/test-windows.sh).
if [ "${ZORV_NO_APT:-0}" != 1 ]; then
    # Source packages come from the same archive as the binary ones: deb-src entries go into a
    # file of our own when the machine has none.
    if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        say "adding deb-src entries"
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
                $SUDO tee /etc/apt/sources.list.d/zorv-deb-src.sources >/dev/null
        else
            grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
                $SUDO tee /etc/apt/sources.list.d/zorv-deb-src.list >/dev/null
        fi
    fi
    $SUDO apt-get update -qq -o DPkg::Lock::Timeout=600
    $SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
        g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 \
        cmake make pkg-config dpkg-dev autoconf automake libtool yasm \
        googletest python3 7zip nsis \
        xvfb picom openbox xdotool imagemagick x11-utils >/dev/null
fi
command -v $HOST-g++-posix >/dev/null || { echo "no $HOST-g++-posix" >&2; exit 1; }
command -v makensis >/dev/null || { echo "no makensis (Debian's nsis)" >&2; exit 1; }

# --- The libraries, keyed by their source versions, the compiler and their recipes.
newest_source() {  # the highest version of a source package the archive offers
    apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -n 1
}
XZ_V=$(newest_source xz-utils)
BZ_V=$(newest_source bzip2)
# The security update of libzstd lists source files that the archive does not serve: the release
# before it (same upstream version, the same code for what we use).
ZSTD_V=1.5.4+dfsg2-5
SODIUM_V=$(newest_source libsodium)
CURL_V=$(newest_source curl)
ARCHIVE_V=$(newest_source libarchive)
ISAL_V=$(newest_source libisal)
GTEST_V=$(dpkg-query -W -f='${Version}' googletest)
ZLIB_V=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
GCC_V=$($HOST-g++-posix -dumpversion)
for v in "$XZ_V" "$BZ_V" "$ZSTD_V" "$SODIUM_V" "$CURL_V" "$ARCHIVE_V" "$ISAL_V"; do
    [ -n "$v" ] || { echo "a source package was not found (no deb-src entries?)" >&2; exit 1; }
done
RECIPES=$(cat scripts/windows-library.sh cmake/mingw-w64-x86_64.cmake | sha256sum | cut -c1-10)
KEY=$(echo "gcc$GCC_V-xz$XZ_V-bzip2$BZ_V-zstd$ZSTD_V-sodium$SODIUM_V-curl$CURL_V-archive$ARCHIVE_V-isal$ISAL_V-gtest$GTEST_V-zlib$ZLIB_V-$RECIPES" |
    tr -c 'A-Za-z0-9.+_\n-' '_')
PREFIX=$DEPS_ROOT/$KEY

if [ -d "$PREFIX" ]; then
    say "libraries from $PREFIX"
else
    WORK=$PREFIX.partial  # a build cut short goes on from the last library it finished
    SRC=$DEPS_ROOT/src
    mkdir -p "$WORK" "$SRC"
    for step in xz:xz-utils=$XZ_V bzip2:bzip2=$BZ_V zstd:libzstd=$ZSTD_V sodium:libsodium=$SODIUM_V \
        archive:libarchive=$ARCHIVE_V curl:curl=$CURL_V isal:libisal=$ISAL_V gtest:; do
        name=${step%%:*}
        source=${step#*:}
        [ -f "$WORK/.built-$name" ] && continue
        say "building $name"
        t0=$(date +%s)
        dir=$SRC/$name
        rm -rf "$dir" && mkdir -p "$dir"
        if [ -n "$source" ]; then
            (cd "$dir" && apt-get source -qq "$source" >"$dir.log" 2>&1) ||
                { cat "$dir.log" >&2; exit 1; }
        fi
        (cd "$dir" && flock "$LOCK" sh "$ROOT/scripts/windows-library.sh" "$name" "$WORK") \
            >>"$dir.log" 2>&1 || {
            tail -n 40 "$dir.log" >&2
            echo "building $name failed (the whole log: $dir.log)" >&2
            exit 1
        }
        rm -rf "$dir"
        touch "$WORK/.built-$name"
        say "$name built in $(($(date +%s) - t0)) s"
    done
    mv "$WORK" "$PREFIX"
    say "libraries built in $(($(date +%s) - started)) s into $PREFIX"
fi

# --- The project.
t0=$(date +%s)
flock "$LOCK" cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DZORV_WINDOWS_DEPS="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_GUI=OFF \
    -DZORV_BUILD_BENCH=OFF -DZORV_BUILD_TESTS=ON >/dev/null
flock "$LOCK" cmake --build "$BUILD" -j"$JOBS" --target zorv-update zorv-launcher \
    windows_tests translucent_demo_win32 zorv-launcher-setup
say "the programs, the toolkits' demo and tests, the installer built in $(($(date +%s) - t0)) s"
