#!/usr/bin/env bash
# Installs the Linux modules of a build where hosts look for them in the home folder ($HOME), then
# shows what a host sees of the installed copies: name, vendor, version, kind, buses, MIDI,
# programs and parameters. Exits non-zero when a module cannot be installed or loaded.
# The set-up runs it as the user; the test command runs it with HOME inside the build tree, so a
# set-up that cannot install or load the modules fails CI.
#   usage: tools/install-modules.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)

artefacts="$build/plugin/tavrin_artefacts/Release"
host="$build/tests/host/tavrin_test_host_artefacts/Release/tavrin_test_host"
vst3="$HOME/.vst3/Pro 2 Tavrin.vst3"
vst2="$HOME/.vst/Pro 2 Tavrin.so"

mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$vst3"
cp -r "$artefacts/VST3/Pro 2 Tavrin.vst3" "$vst3"
cp "$artefacts/VST/Pro 2 Tavrin.so" "$vst2"
echo "Installed $vst3 and $vst2"

"$host" --describe "$vst3" "$vst2"
