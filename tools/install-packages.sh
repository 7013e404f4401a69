#!/usr/bin/env bash
# Installs every Debian package the build and the tests use (apt only). Quick when all are present.
set -euo pipefail

packages=(
    # build
    cmake ninja-build ccache g++ pkg-config juce-modules-source fst-dev
    # tests, benchmarks, fuzzing, sanitizers
    googletest libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev valgrind
    # windows, pictures and screenshots without a screen
    xvfb xauth x11-apps xsettingsd imagemagick
    # a real host
    ardour python3
    # Windows x64 modules: cross compiler, Wine, and Debian's sources of libpng and libjpeg-turbo
    g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 libz-mingw-w64-dev dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && { echo "All packages are installed."; exit 0; }

echo "Installing: ${missing[*]}"
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
$sudo_cmd apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
