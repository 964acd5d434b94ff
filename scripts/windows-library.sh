#!/bin/sh
# Builds one library for Windows x64 (mingw-w64), static only, from its unpacked Debian source
# package in the current folder, and installs it into WORK. Called by build-windows.sh, under
# the shared build lock, one library at a time:
#
#   windows-library.sh NAME WORK     (NAME: xz bzip2 zstd sodium curl archive isal gtest)
#
# The libraries' cache is keyed by a hash of this file: any change here builds them all again.
set -e
NAME=$1
WORK=$2
ROOT=$(cd "$(dirname "$0")/.." && pwd)
HOST=x86_64-w64-mingw32
CC=$HOST-gcc-posix
JOBS=$(nproc)

cross_cmake() {  # cross_cmake SOURCE BUILD [options]: a CMake project configured for Windows
    src=$1 bld=$2
    shift 2
    cmake -S "$src" -B "$bld" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WORK" -DBUILD_SHARED_LIBS=OFF \
        -DZORV_WINDOWS_DEPS="$WORK" "$@"
}
cross_configure() {  # an autotools project configured for Windows, static only
    CC=$CC AR=$HOST-ar RANLIB=$HOST-ranlib CFLAGS=-O2 ./configure --host=$HOST \
        --prefix="$WORK" --disable-shared --enable-static "$@"
}

recipe_xz() {
    cd xz-utils-*
    cross_configure --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo \
        --disable-lzma-links --disable-scripts --disable-doc --disable-nls --disable-threads
    make -j"$JOBS" -C src/liblzma && make -C src/liblzma install
}

recipe_bzip2() {  # the library alone: seven C files
    cd bzip2-*
    for f in blocksort huffman crctable randtable compress decompress bzlib; do
        $CC -O2 -c $f.c -o $f.o
    done
    $HOST-ar rcs libbz2.a ./*.o
    mkdir -p "$WORK/lib" "$WORK/include"
    cp libbz2.a "$WORK/lib/" && cp bzlib.h "$WORK/include/"
}

recipe_zstd() {  # the library alone, without the dictionary builder and the legacy formats
    cd libzstd-*
    make -j"$JOBS" -C lib libzstd.a CC="$CC" AR=$HOST-ar ZSTD_LEGACY_SUPPORT=0 \
        ZSTD_LIB_DICTBUILDER=0 ZSTD_LIB_DEPRECATED=0 CFLAGS=-O2
    mkdir -p "$WORK/lib" "$WORK/include"
    cp lib/libzstd.a "$WORK/lib/" && cp lib/zstd.h lib/zstd_errors.h "$WORK/include/"
}

recipe_sodium() {  # the minimal build has every call we make (Ed25519, base64)
    cd libsodium-*
    DO_NOT_UPDATE_CONFIG_SCRIPTS=1 ./autogen.sh -s >/dev/null
    cross_configure --enable-minimal --disable-pie --disable-ssp
    make -j"$JOBS" -C src/libsodium && make -C src/libsodium install
}

recipe_curl() {  # HTTP and HTTPS over Schannel, proxies kept; no other protocol
    cd curl-*
    cross_cmake . build-zorv -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON \
        -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_ZLIB=OFF \
        -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF \
        -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF -DENABLE_MANUAL=OFF \
        -DENABLE_UNIX_SOCKETS=OFF -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_COOKIES=ON \
        -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_MIME=ON \
        -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_VERBOSE_STRINGS=OFF
    cmake --build build-zorv -j"$JOBS" && cmake --install build-zorv
}

recipe_archive() {  # the library alone, with the 7z reader's codecs (LZMA, BZip2, Deflate)
    cd libarchive-*
    cross_cmake . build-zorv -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
        -DENABLE_TEST=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF \
        -DENABLE_CNG=OFF -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF \
        -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_LibGCC=OFF \
        -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_WERROR=OFF \
        -DENABLE_LZMA=ON -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DCMAKE_PREFIX_PATH="$WORK" \
        -DZLIB_LIBRARY=/usr/$HOST/lib/libz.a -DCMAKE_CROSSCOMPILING_EMULATOR=/bin/false \
        -DCMAKE_C_FLAGS="-O2 -DLZMA_API_STATIC"
    cmake --build build-zorv -j"$JOBS" --target archive_static
    mkdir -p "$WORK/lib" "$WORK/include"
    cp build-zorv/libarchive/libarchive_static.a "$WORK/lib/libarchive.a"
    cp libarchive/archive.h libarchive/archive_entry.h "$WORK/include/"
}

recipe_isal() {
    cd libisal-* 2>/dev/null || cd isa-l-*
    ./autogen.sh >/dev/null 2>&1
    cross_configure
    make -j"$JOBS" libisal.la
    make install-libLTLIBRARIES install-pkgincludeHEADERS
}

recipe_gtest() {  # from the sources Debian ships in /usr/src/googletest
    cross_cmake /usr/src/googletest gtest-build -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
    cmake --build gtest-build -j"$JOBS" && cmake --install gtest-build
}

"recipe_$NAME"
