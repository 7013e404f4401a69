#!/usr/bin/env bash
# An Ardour session round trip with one built module, headless: the first process creates a
# session with a MIDI track holding the plug-in, sets two program parameters and saves. Ardour cannot
# rename a plug-in's programs, so a program is renamed in the plug-in state the session file
# holds, the path by which Ardour hands the plug-in its state. A second process reopens the
# session, reads the parameters back and saves again; the state it saved must still hold the
# renamed program.
# usage: session.sh vst3|vst2 MODULE WORKDIR
set -euo pipefail
kind=$1 module=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work" && mkdir -p "$work/config/ardour7" "$work/.vst" "$work/.vst3" "$work/cache"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
cat > "$work/config/ardour7/config" <<CONFIG
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config>
  <Option name="hide-dummy-backend" value="0"/>
  <Option name="plugin-path-lxvst" value="$work/.vst"/>
  <Option name="plugin-path-vst3" value="$work/.vst3"/>
</Config></Ardour>
CONFIG

case $kind in
    vst3) link="$work/.vst3/Pro 2 Tavrin.vst3" scanner=ardour-vst3-scanner type=VST3 parameters=880 ;;
    vst2) link="$work/.vst/Pro 2 Tavrin.so" scanner=ardour-vst-scanner type=LXVST parameters=879 ;;
    *) echo "unknown kind $kind"; exit 2 ;;
esac
ln -s "$module" "$link"
LD_LIBRARY_PATH=/usr/lib/ardour7 "/usr/lib/ardour7/$scanner" -f "$link"

export TAVRIN_SESSION="$work/session" TAVRIN_PLUGIN_TYPE=$type
session_file="$TAVRIN_SESSION/tavrin.ardour"
run() { local out; out=$(ardour7-lua "$here/$1" 2>&1) || { echo "$out"; echo "$1 failed"; exit 1; }; echo "$out" | grep -v '^ALSA lib'; }

first=$(run session-create.lua); echo "$first"
python3 "$here/program_name.py" "$session_file" 42 "Round Trip 42"
second=$(run session-reopen.lua); echo "$second"

failed=0
check() { if [ "$2" = "$3" ]; then echo "ok    $1: $2"; else echo "FAIL  $1: \"$2\" (expected \"$3\")"; failed=1; fi; }
value() { sed -n "s/^$1 //p" <<<"$2" | head -n 1; }
# VST3 adds a program parameter after the plug-in's 879.
check "parameter count" "$(value parameters "$first")" "$parameters"
check "parameter 3" "$(value 'label 3' "$first")" "Pitch 4"
check "parameter 10" "$(value 'label 10' "$first")" "Level 3"
check "plug-in on the reopened track" "$(value plugin "$second")" "Pro 2 Tavrin"
check "parameter 3 after reopening" "$(value 'read 3' "$second")" "$(value 'set 3' "$first")"
# 0.5 of "Level 3" (0-127) is 64 in the program: the plug-in reports 64 / 127.
check "parameter 10 after reopening" "$(value 'read 10' "$second")" "0.5039370059967"
check "program 42 in the state saved by the second process" "$(python3 "$here/program_name.py" "$session_file" 42)" "Round Trip 42"
exit $failed
