#!/bin/sh
# Cross-builds the Windows x64 Release modules and the test host with MinGW-w64.
# Usage: tools/windows/build.sh [BUILD_DIR]   (default: build/win)
# Results: BUILD_DIR/plugin/tavrin_artefacts/Release/VST3/Pro 2 Tavrin.vst3 (bundle),
#          BUILD_DIR/plugin/tavrin_artefacts/Release/VST/Pro 2 Tavrin.dll,
#          BUILD_DIR/tests/host/tavrin_test_host_artefacts/Release/tavrin_test_host.exe
set -eu

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$repo/build/win}")
deps=$repo/build/win-deps

"$repo/tools/windows/build-deps.sh" "$deps"

export CCACHE_BASEDIR="$repo" CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime
# The unit tests, benchmarks and fuzz targets run on the build machine; with TAVRIN_TESTS on,
# a Windows configuration adds the test host alone.
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DTAVRIN_WIN_DEPS="$deps/prefix" \
    -DTAVRIN_TESTS=ON -DTAVRIN_BENCH=OFF
cmake --build "$build" --target tavrin_VST3 tavrin_VST tavrin_test_host

echo "Windows modules: $build/plugin/tavrin_artefacts/Release/VST3/Pro 2 Tavrin.vst3 (copy the whole folder)"
echo "                 $build/plugin/tavrin_artefacts/Release/VST/Pro 2 Tavrin.dll"
