#!/bin/sh
# Builds static 64-bit Windows libraries of libpng and libjpeg-turbo from Debian's own source
# packages, for the cross-built plug-in: Debian's JUCE decodes images with the system codecs,
# and Debian ships Windows builds of zlib only. The result is kept in PREFIX; once it is
# complete, running this again does nothing.
# Usage: build-mingw-codecs.sh PREFIX TOOLCHAIN_FILE   (JOBS sets the build's parallelism)
set -eu
prefix=$(realpath -m "$1")
toolchain=$(realpath "$2")
jobs=${JOBS:-1}
stamp="$prefix/.complete"
[ -f "$stamp" ] && exit 0

work="$prefix/work"
rm -rf "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d" "$work/src"

# Source indices of the machine's own Debian archive, in a private apt state: the system's
# apt configuration stays as it is.
for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] && sed 's/^Types:.*/Types: deb-src/' "$sources" >"$work/apt/sources.list.d/$(basename "$sources")"
done
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$work/apt/sources.list"
else
    : >"$work/apt/sources.list"
fi
apt_private() {
    tool=$1
    shift
    "$tool" -q -o Dir::Etc::SourceList="$work/apt/sources.list" \
        -o Dir::Etc::SourceParts="$work/apt/sources.list.d" \
        -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache" \
        -o APT::Sandbox::User=root "$@"
}
# The newest version of a source package that the archive still serves (an index can name a
# version before its files reach the mirror).
fetch_source() {
    for version in $(apt_private apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -rVu); do
        (cd "$work/src" && apt_private apt-get source "$1=$version" >/dev/null 2>&1) && return 0
    done
    echo "build-mingw-codecs: cannot download the source package $1" >&2
    return 1
}
apt_private apt-get update >/dev/null
fetch_source libpng1.6
fetch_source libjpeg-turbo

zlib_root=/usr/x86_64-w64-mingw32
configure() {
    source_dir=$1 build_dir=$2
    shift 2
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -Wno-dev \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" "$@" >/dev/null
}
build() {
    cmake --build "$1" -j "$jobs" >/dev/null
    cmake --install "$1" >/dev/null
}

png_src=$(find "$work/src" -maxdepth 1 -type d -name 'libpng1.6-*')
configure "$png_src" "$work/png-build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$zlib_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$zlib_root/include"
build "$work/png-build"

jpeg_src=$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*')
# Without the SIMD parts no assembler is needed; the plug-in decodes no JPEG images anyway.
configure "$jpeg_src" "$work/jpeg-build" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
build "$work/jpeg-build"

# JUCE's JPEG loader reads libjpeg's internal header too, and wants the library's own
# `boolean` type even though windows.h (read first) has declared one: the installed
# configuration header declares it whether or not windows.h came first.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
sed -i 's/^#ifndef __RPCNDR_H__.*/#if 1/' "$prefix/include/jconfig.h"
grep -q '^#if 1' "$prefix/include/jconfig.h"

rm -rf "$work"
touch "$stamp"
