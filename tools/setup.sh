#!/usr/bin/env bash
# Installs what the build needs, builds the modules (Linux and Windows), installs the Linux modules
# where hosts look for them, and shows what a host sees of the installed modules.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/tools/install-packages.sh"
configure_and_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release

artefacts="$ROOT/build/release/plugin/tavrin_artefacts/Release"
mkdir -p ~/.vst3 ~/.vst
rm -rf ~/.vst3/"Pro 2 Tavrin.vst3"
cp -r "$artefacts/VST3/Pro 2 Tavrin.vst3" ~/.vst3/
cp "$artefacts/VST/Pro 2 Tavrin.so" ~/.vst/
echo "Installed ~/.vst3/Pro 2 Tavrin.vst3 and ~/.vst/Pro 2 Tavrin.so"

if [ -x "$ROOT/tools/windows/build.sh" ]; then
    "$ROOT/tools/windows/build.sh"
fi

"$ROOT/build/release/tests/host/tavrin_test_host" --describe ~/.vst3/"Pro 2 Tavrin.vst3" ~/.vst/"Pro 2 Tavrin.so"
