#!/usr/bin/env bash
# Builds and runs every test: the Release build's suite (unit tests, both modules in the project's
# host and in Ardour, fuzz seed replays, benchmark smoke run), the set-up's install-and-describe
# step on a home inside the build tree, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the engine's, processor's, widgets', editor's,
# plug-in wrappers' and host's tests under ThreadSanitizer,
# a bounded libFuzzer run of every fuzz target, and the Windows modules under Wine.
# FUZZ_SECONDS sets each fuzz target's run time (default 20).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/tools/install-packages.sh"
results=()

# Each stage's processes carry its mark in their environment; whatever still runs when the stage
# ends has outlived its test: it is listed, ended, and fails the stage.
no_leftovers() {
    local mark=$1 left tries=100
    # A server told to stop (xvfb-run kills its Xvfb as it exits) is given ten seconds to go.
    while :; do
        left=$(grep -lzx "TAVRIN_STAGE=$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true)
        [ -z "$left" ] && return 0
        tries=$((tries - 1))
        [ $tries -gt 0 ] || break
        sleep 0.1
    done
    left=($left)
    echo "Still running after the stage ended:"
    ps -o pid,etime,args -p "$(IFS=,; echo "${left[*]}")" || true
    kill -KILL "${left[@]}" 2>/dev/null || true
    return 1
}

run_step() {
    local name=$1 start=$SECONDS mark="$$-${#results[@]}" status=passed minutes; shift
    echo "=== $name"
    export TAVRIN_STAGE=$mark
    "$@" || status=FAILED
    export -n TAVRIN_STAGE
    no_leftovers "$mark" || status=FAILED
    minutes=$(awk -v s=$((SECONDS - start)) 'BEGIN { printf "%.1f", s / 60 }')
    results+=("$status: $name ($minutes min)")
}

# Tests run on a virtual screen, with the user's folders pointed into the build tree so that
# nothing touches the real settings, banks or Ardour configuration.
headless() {
    local home="$ROOT/build/test-home"
    mkdir -p "$home/.config"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$ROOT/tools/virtual-screen.sh" "$@"
}

release_suite() {
    configure_and_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release
    headless ctest --test-dir "$ROOT/build/release" --output-on-failure -j "$JOBS"
}

# The set-up's own last step, on a home inside the build tree: both modules installed and loaded
# as a host sees them. On a machine without sound devices nothing may make ALSA complain.
installed_modules() {
    local home="$ROOT/build/install-home" log status=0
    rm -rf "$home" && mkdir -p "$home/.config"
    log=$(HOME="$home" XDG_CONFIG_HOME="$home/.config" "$ROOT/tools/install-modules.sh" "$ROOT/build/release" 2>&1) || status=$?
    echo "$log"
    [ "$status" -eq 0 ] || return 1
    if grep -q 'snd/seq failed' <<<"$log"; then echo "ALSA was asked for a sequencer that is not there"; return 1; fi
}

sanitizer_suite() {
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    configure_and_build "$ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_BENCH=OFF \
        -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined"
    # Ardour's scanners are not built with the sanitizers and cannot load sanitized modules.
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        headless ctest --test-dir "$ROOT/build/asan" --output-on-failure -j "$JOBS" -LE ardour
}

# The engine's, the processor's, the widgets', the editor's and the plug-in wrappers' tests, the
# timeline's (the host's worker threads beside every other sender) and the host's checks of both
# modules meet the MIDI input, output, audio and message threads. The pictures, the zoom
# animations, the host's editor photographs and its editor stress run are left to the other builds:
# they add run time and no threads that the tests here do not already meet. So are the latency
# block's tests, which time the pointer's auto-repeat and the output against the clock.
thread_sanitizer_suite() {
    local flags="-fsanitize=thread"
    BUILD_TARGETS="tavrin_engine_tests tavrin_plugin_tests tavrin_timeline_tests tavrin_controls_tests tavrin_editor_tests tavrin_wrappers_tests tavrin_test_host tavrin_VST3 tavrin_VST tavrin_hung_output_VST" \
        configure_and_build "$ROOT/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_BENCH=OFF \
        -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
        -DCMAKE_MODULE_LINKER_FLAGS="$flags"
    TSAN_OPTIONS=halt_on_error=1 \
        headless ctest --test-dir "$ROOT/build/tsan" --output-on-failure -j "$JOBS" -L 'engine|plugin|timeline|controls|editor|wrappers|host' -E '\.editor(-stress)?$|Pictures|PanelZoom|LatencyBlock'
}

fuzz_run() {
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
    configure_and_build "$ROOT/build/fuzz" -DTAVRIN_BUILD=fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
    "$ROOT/tools/run-fuzzers.sh" "$ROOT/build/fuzz" "${FUZZ_SECONDS:-20}"
}

windows_suite() {
    "$ROOT/tools/windows/build.sh" && "$ROOT/tools/windows/test.sh"
}

run_step "Release build and tests" release_suite
run_step "Set-up: modules installed and seen by a host" installed_modules
run_step "AddressSanitizer and UndefinedBehaviorSanitizer build and tests" sanitizer_suite
run_step "ThreadSanitizer build and threaded tests" thread_sanitizer_suite
run_step "fuzz targets" fuzz_run
if [ -x "$ROOT/tools/windows/build.sh" ]; then
    run_step "Windows modules under Wine" windows_suite
fi

echo "=== summary ($(awk -v s=$SECONDS 'BEGIN { printf "%.1f", s / 60 }') min in all)"
printf '%s\n' "${results[@]}"
failed=$(printf '%s\n' "${results[@]}" | grep -c '^FAILED' || true)
echo "steps: $(( ${#results[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]
