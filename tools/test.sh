#!/usr/bin/env bash
# Builds and runs every test: the Release build's suite (unit tests, both modules in the project's
# host and in Ardour, fuzz seed replays, benchmark smoke run), the set-up's install-and-describe
# step on a home inside the build tree, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the engine's, processor's, widgets', editor's,
# plug-in wrappers' and host's tests under ThreadSanitizer,
# the Windows modules under Wine, and a bounded libFuzzer run of every fuzz target.
# FUZZ_SECONDS sets each fuzz target's run time (default 20).
#
# The builds (tools/test-builds.sh) run one after another in the background, ahead of the tests:
# while a stage's tests run, the next stage's build takes the processor time they leave idle. Each
# stage waits for its own build. The fuzz build is the last and the smallest: it takes the time
# the Windows checks leave idle, and the fuzzers run with every build finished, so that each has
# its whole time on a processor of its own.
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

minutes() {
    awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'
}

# A stage's time, and the processor time its tests took. The builds' is counted with the builds:
# the shell adds it to its children's when the builds' session ends, which may be during a stage.
run_step() {
    local name=$1 start=$SECONDS mark="$$-${#results[@]}" status=passed before after building=0; shift
    echo "=== $name"
    export TAVRIN_STAGE=$mark
    kill -0 $builds_session 2>/dev/null && building=1
    processor_seconds before
    "$@" || status=FAILED
    processor_seconds after
    if [ $building -eq 1 ] && ! kill -0 $builds_session 2>/dev/null; then
        after=$((after - $(awk '{ sum += $5 } END { print sum + 0 }' "$logs/builds")))
    fi
    export -n TAVRIN_STAGE
    no_leftovers "$mark" || status=FAILED
    results+=("$status: $name ($(minutes $((SECONDS - start))) min; tests $(minutes $((after - before))) processor-min)")
    if [ -s "$logs/failed-tests" ]; then
        results+=("$(sed 's/^/    failed: /' "$logs/failed-tests")")
        rm -f "$logs/failed-tests"
    fi
}

# suite_tests DIR [ctest options]: the build DIR's tests on the virtual screen. The names of those
# that failed go to the summary, whose tail is all that a CI log may keep.
suite_tests() {
    local dir=$1; shift
    headless ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@" && return 0
    cat "$dir/Testing/Temporary/LastTestsFailed.log" >> "$logs/failed-tests" 2>/dev/null || true
    return 1
}

logs="$ROOT/build/logs"
rm -rf "$logs" && mkdir -p "$logs"
builds=(release asan tsan)
if [ -x "$ROOT/tools/windows/build.sh" ]; then
    builds+=(windows)
fi
builds+=(fuzz)
began=$(date +%s)
# The builds run in a session of their own, which the kernel schedules as one group (autogroup)
# whose weight follows the group's nice value: at nice 19 they take almost nothing from running
# tests, at 0 they have the processors while a stage waits for them. Any user may set either value
# on their own processes' group. Without autogroups they keep the tests' priority throughout.
TAVRIN_STAGE="$$-builds" setsid "$ROOT/tools/test-builds.sh" "$logs" "${builds[@]}" &
builds_session=$!
trap 'kill -TERM -- -$builds_session 2>/dev/null || true' EXIT
builds_nice() {
    echo "$1" 2>/dev/null > "/proc/$builds_session/autogroup" || true
}

# take_build NAME: waits for the build NAME with the builds at full priority, shows its output and
# fails when it failed; the builds behind it go on at the lowest priority.
take_build() {
    local name=$1
    builds_nice 0
    while ! grep -q "^$name " "$logs/builds" 2>/dev/null && kill -0 $builds_session 2>/dev/null; do
        sleep 1
    done
    builds_nice 19
    cat "$logs/$name.log" 2>/dev/null || true
    grep -q "^$name 0 " "$logs/builds" 2>/dev/null
}

# Tests run on a virtual screen, with the user's folders pointed into the build tree so that
# nothing touches the real settings, banks or Ardour configuration.
headless() {
    local home="$ROOT/build/test-home"
    mkdir -p "$home/.config"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$ROOT/tools/virtual-screen.sh" "$@"
}

release_suite() {
    take_build release || return 1
    suite_tests "$ROOT/build/release"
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
    take_build asan || return 1
    # Ardour's scanners are not built with the sanitizers and cannot load sanitized modules.
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        suite_tests "$ROOT/build/asan" -LE ardour
}

# The engine's, the processor's, the widgets', the editor's and the plug-in wrappers' tests, the
# timeline's (the host's worker threads beside every other sender) and the host's checks of both
# modules meet the MIDI input, output, audio and message threads. The pictures, the zoom
# animations, the host's editor photographs and its editor stress run are left to the other builds:
# they add run time and no threads that the tests here do not already meet. So are the latency
# block's tests, which time the pointer's auto-repeat and the output against the clock. The build
# (tools/test-builds.sh) has only these tests' programs.
thread_sanitizer_suite() {
    take_build tsan || return 1
    TSAN_OPTIONS=halt_on_error=1 \
        suite_tests "$ROOT/build/tsan" -L 'engine|plugin|timeline|controls|editor|wrappers|host' -E '\.editor(-stress)?$|Pictures|PanelZoom|LatencyBlock'
}

# The fuzz build is the last: once it is taken, nothing else runs beside the fuzzers.
fuzz_run() {
    take_build fuzz || return 1
    "$ROOT/tools/run-fuzzers.sh" "$ROOT/build/fuzz" "${FUZZ_SECONDS:-20}"
}

windows_suite() {
    take_build windows && "$ROOT/tools/windows/test.sh"
}

run_step "Release build and tests" release_suite
run_step "Set-up: modules installed and seen by a host" installed_modules
run_step "AddressSanitizer and UndefinedBehaviorSanitizer build and tests" sanitizer_suite
run_step "ThreadSanitizer build and threaded tests" thread_sanitizer_suite
if [ -x "$ROOT/tools/windows/build.sh" ]; then
    run_step "Windows modules under Wine" windows_suite
fi
run_step "fuzz targets" fuzz_run

wait $builds_session || true
trap - EXIT
status=passed
no_leftovers "$$-builds" || status=FAILED
results+=("$status: builds, one after another beside the tests:")
while read -r name code start end processor; do
    [ "$code" -eq 0 ] && status=passed || status=FAILED
    results+=("  $status: $name, minute $(minutes $((start - began))) to $(minutes $((end - began))) ($(minutes $((end - start))) min; $(minutes "$processor") processor-min)")
done < "$logs/builds"

echo "=== summary ($(minutes $SECONDS) min in all)"
printf '%s\n' "${results[@]}"
failed=$(printf '%s\n' "${results[@]}" | grep -c '^FAILED' || true)
echo "steps: $(printf '%s\n' "${results[@]}" | grep -c '^passed'|| true) passed, $failed failed"
[ "$failed" -eq 0 ]
