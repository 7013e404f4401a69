#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, starting from its committed seeds,
# as many at once as there are cores (each target keeps its full time on a core of its own).
# usage: run-fuzzers.sh FUZZ_BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$1 seconds=$2

# fuzz_one TARGET: runs one target; prints its figures, or its log's end when it fails.
fuzz_one() {
    local target=$1 name corpus work
    name=$(basename "$target"); corpus=${name#fuzz_}
    work="$build/fuzz-corpus/$corpus"
    mkdir -p "$work"
    cp -n "$ROOT/fuzz/corpus/$corpus"/* "$work"/ 2>/dev/null || true
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$build/fuzz-crash-$corpus-" "$work" 2>"$build/$name.log"; then
        echo "--- $name for ${seconds}s: FAILED"
        tail -n 60 "$build/$name.log"
        return 1
    fi
    echo "--- $name for ${seconds}s: $(grep -E "stat::number_of_executed_units" "$build/$name.log" | tail -n 1)"
}
export -f fuzz_one
export build seconds ROOT

targets=()
for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] && targets+=("$target")
done
printf '%s\0' "${targets[@]}" | xargs -0 -n 1 -P "$JOBS" bash -c 'fuzz_one "$0"'
