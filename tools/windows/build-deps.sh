#!/bin/sh
# Builds the static libpng and libjpeg-turbo that JUCE needs on Windows, for MinGW-w64,
# from Debian's own source packages, into a prefix inside the build tree.
# Usage: tools/windows/build-deps.sh [PREFIX_ROOT]   (default: build/win-deps)
# Runs once: a finished prefix is left as it is.
set -eu

repo=$(cd "$(dirname "$0")/../.." && pwd)
root=$(realpath -m "${1:-$repo/build/win-deps}")
prefix=$root/prefix
toolchain=$repo/cmake/toolchains/mingw-w64-x86_64.cmake
jobs=$(nproc)

if [ -f "$prefix/.complete" ]; then
    echo "build-deps: $prefix is complete"
    exit 0
fi

# A private deb-src copy of the machine's own apt sources, so apt-get source reaches
# Debian's source packages without touching the system's apt state.
apt_dir=$root/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
# Debian 12 images keep them in deb822 form; an installed system may have the one-line form.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    source_list=$apt_dir/debian-src.sources
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$source_list"
else
    source_list=$apt_dir/debian-src.list
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$source_list"
fi
apt_private() {
    apt-get -q \
        -o Dir::Etc::SourceList="$source_list" \
        -o Dir::Etc::SourceParts="$apt_dir/parts" \
        -o Dir::State::Lists="$apt_dir/lists" \
        -o Dir::Cache="$apt_dir/cache" \
        -o APT::Sandbox::User="$(id -un)" \
        "$@"
}

# Fetches and unpacks the first of the given source package specs that apt can get;
# prints the unpacked folder.
fetch_source() {
    name=$1; shift
    dest=$root/src/$name
    rm -rf "$dest" && mkdir -p "$dest"
    for spec in "$@"; do
        if (cd "$dest" && apt_private source "$spec" >&2); then
            find "$dest" -mindepth 1 -maxdepth 1 -type d
            return 0
        fi
    done
    echo "build-deps: could not get the source of $name" >&2
    return 1
}

cmake_build() {
    src=$1; build=$2; shift 2
    rm -rf "$build"
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    cmake --build "$build" -j "$jobs"
    cmake --install "$build"
}

apt_private update

# libjpeg-turbo: JUCE reads internal structures (JPEG_INTERNALS), so jpegint.h must sit
# beside jpeglib.h; and since MinGW's rpcndr.h also declares `boolean`, jconfig.h declares
# the library's own one unconditionally (JUCE includes it inside a namespace of its own).
jpeg_src=$(fetch_source libjpeg-turbo libjpeg-turbo)
cmake_build "$jpeg_src" "$root/build/libjpeg-turbo" \
    -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
cp "$jpeg_src/jpegint.h" "$prefix/include/"
sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/c\typedef unsigned char boolean;' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"

# libpng: the version whose source is known to be published first, then the newest.
png_src=$(fetch_source libpng1.6 libpng1.6=1.6.39-2+deb12u5 libpng1.6)
cmake_build "$png_src" "$root/build/libpng" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include

touch "$prefix/.complete"
echo "build-deps: installed into $prefix"
