#!/usr/bin/env bash
# Runs Ardour's plug-in scanner on one built module, as Ardour does when it looks for plug-ins,
# and checks what it records: an instrument with stereo audio, one MIDI input and one MIDI output.
# usage: scan.sh vst3|vst2 MODULE WORKDIR
set -euo pipefail
kind=$1 module=$2 work=$3

rm -rf "$work" && mkdir -p "$work"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export LD_LIBRARY_PATH=/usr/lib/ardour7

case $kind in
    vst3) scanner=/usr/lib/ardour7/ardour-vst3-scanner pattern='*.v3i'
          expected='name="Pro 2 Tavrin" vendor="Halvane" category="Instrument|Synth" version="2.3.0"' ;;
    vst2) scanner=/usr/lib/ardour7/ardour-vst-scanner pattern='*.v2i'
          expected='name="Pro 2 Tavrin" creator="Halvane" category="Instrument"' ;;
    *) echo "unknown kind $kind"; exit 2 ;;
esac

output=$("$scanner" -f "$module" 2>&1) || { echo "$output"; echo "scanner failed"; exit 1; }
echo "$output"
# The VST2 scanner exits 0 even when it fails.
if grep -q '\[ERROR\]' <<<"$output"; then echo "scanner reported an error"; exit 1; fi

cache=$(find "$XDG_CACHE_HOME" -name "$pattern" | head -n 1)
[ -n "$cache" ] || { echo "scanner wrote no cache entry"; exit 1; }
cat "$cache"

failed=0
check() { if grep -qF -- "$1" "$cache"; then echo "ok    $1"; else echo "FAIL  $1"; failed=1; fi; }
check "$expected"
check 'n_inputs="2" n_outputs="2"'
check 'n_midi_inputs="1" n_midi_outputs="1"'
[ "$kind" = vst2 ] && check 'is_instrument="1"'
[ "$kind" = vst2 ] && check 'has_editor="1"'
exit $failed
