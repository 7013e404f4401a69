#!/usr/bin/env bash
# Configures and builds the test command's build folders, one after another: tools/test.sh runs it
# in the background, ahead of the tests. NAME's output goes to LOG_DIR/NAME.log; when it ends, the
# line "NAME STATUS START END CPU" (its exit status; start and end in seconds since the epoch; the
# processor seconds it took) is added to LOG_DIR/builds.
#   usage: tools/test-builds.sh LOG_DIR NAME...   (NAME: release, asan, tsan, fuzz or windows)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_release() {
    configure_and_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release
}

# UndefinedBehaviorSanitizer checks the system's own code, its tests, the test host's own code and
# JUCE's plug-in clients, through which hosts call the system; the system's calls into JUCE are
# checked where it makes them. JUCE's library modules keep AddressSanitizer alone, which halves
# their compile time.
build_asan() {
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    configure_and_build "$ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_BENCH=OFF \
        -DTAVRIN_JUCE_MODULE_OPTIONS=-fno-sanitize=undefined \
        -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined"
}

# Only the programs whose tests tools/test.sh runs under ThreadSanitizer. ThreadSanitizer checks
# every memory access the compiled code makes; with -O1 (as its makers advise) that code makes
# fewer, so the tests take about 40% less processor time, more than the build adds (JUCE's
# largest sources compile in about half again the time they take at -O0).
build_tsan() {
    local flags="-fsanitize=thread"
    BUILD_TARGETS="tavrin_engine_tests tavrin_plugin_tests tavrin_timeline_tests tavrin_controls_tests tavrin_editor_tests tavrin_wrappers_tests tavrin_test_host tavrin_VST3 tavrin_VST tavrin_hung_output_VST" \
        configure_and_build "$ROOT/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_BENCH=OFF \
        -DTAVRIN_DEBUG_OPTIMISATION=-O1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
        -DCMAKE_MODULE_LINKER_FLAGS="$flags"
}

build_fuzz() {
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
    configure_and_build "$ROOT/build/fuzz" -DTAVRIN_BUILD=fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
}

build_windows() {
    "$ROOT/tools/windows/build.sh"
}

logs=$1; shift
for name in "$@"; do
    start=$(date +%s) status=0
    processor_seconds before
    "build_$name" > "$logs/$name.log" 2>&1 || status=$?
    processor_seconds after
    echo "$name $status $start $(date +%s) $((after - before))" >> "$logs/builds"
done
