#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, starting from its committed seeds.
# usage: run-fuzzers.sh FUZZ_BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$1 seconds=$2
failed=0
for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target"); corpus=${name#fuzz_}
    work="$build/fuzz-corpus/$corpus"
    mkdir -p "$work"
    cp -n "$ROOT/fuzz/corpus/$corpus"/* "$work"/ 2>/dev/null || true
    echo "--- $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$build/fuzz-crash-$corpus-" "$work" 2>"$build/$name.log"; then
        tail -n 60 "$build/$name.log"
        failed=1
    else
        grep -E "stat::number_of_executed_units|Done" "$build/$name.log" | tail -n 2
    fi
done
exit $failed
