#!/bin/sh
# Runs `tavrin_test_host --editor ...` (any command that prints "editor shown" once its window
# is painted) on the current X display, photographs the whole screen into OUTPUT.png, and
# fails unless the command succeeds and the picture shows more than a blank screen.
# Usage: editor-screenshot.sh OUTPUT.png COMMAND...
set -u
out=$1
shift
mkdir -p "$(dirname "$out")"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

"$@" > "$log" 2>&1 &
pid=$!

# Wait up to a minute: under Wine the first start of a prefix is slow.
tries=600
while [ $tries -gt 0 ] && ! grep -q '^editor shown' "$log" && kill -0 $pid 2> /dev/null; do
    sleep 0.1
    tries=$((tries - 1))
done

shot=1
if grep -q '^editor shown' "$log"; then
    xwd -root -silent | /usr/bin/convert xwd:- "$out" && shot=0
fi
wait $pid
status=$?
cat "$log"

if [ $shot -ne 0 ]; then
    echo "editor-screenshot: no screenshot taken"
    exit 1
fi
colours=$(/usr/bin/convert "$out" -format %k info:)
echo "editor-screenshot: $out ($colours colours)"
if [ "$colours" -le 1 ]; then
    echo "editor-screenshot: the screen is blank"
    exit 1
fi
exit $status
