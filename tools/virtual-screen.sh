#!/usr/bin/env bash
# Runs a command on a virtual screen of its own (Xvfb) and ends everything the command started.
#   usage: tools/virtual-screen.sh COMMAND [ARGS...]
# - An XSETTINGS manager serves the theme name, so JUCE reads it from the display instead of
#   forking `gsettings` at start-up: in a sanitizer build such a child can deadlock in the
#   sanitizer's allocator between fork and exec and outlive its test.
# - The command runs in a process group of its own, killed when the command ends, so nothing it
#   started outlives it.
# Exits with the command's status.
set -u

if [ "${1:-}" != "--on-screen" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" --on-screen "$@"
fi
shift

work=$(mktemp -d)
printf 'Net/ThemeName "Adwaita"\n' > "$work/xsettings"
xsettingsd -c "$work/xsettings" > "$work/xsettings.log" 2>&1 &
settings=$!
for _ in $(seq 100); do
    grep -q 'Took ownership' "$work/xsettings.log" && break
    kill -0 $settings 2> /dev/null || break
    sleep 0.1
done
grep -q 'Took ownership' "$work/xsettings.log" || { echo "virtual-screen: no XSETTINGS manager"; cat "$work/xsettings.log"; }

# Without job control a background command is not a group leader, so setsid makes it one in place:
# its pid is the group's id.
setsid "$@" &
group=$!
end_group() { kill -KILL -- "-$group" 2> /dev/null; }
trap 'end_group; kill $settings 2> /dev/null; rm -rf "$work"; exit 143' TERM INT HUP
wait $group
status=$?
end_group
kill $settings 2> /dev/null
wait $settings 2> /dev/null
rm -rf "$work"
exit $status
