#!/usr/bin/env bash
# Installs what the build needs, builds the two Linux modules, installs them where hosts look for
# them and shows what a host sees of them; then builds the Windows modules. It builds no test
# program: the test command builds those in the same build folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/tools/install-packages.sh"
# The project's host, which describes the installed modules, is the one program built besides them.
BUILD_TARGETS="tavrin_VST3 tavrin_VST tavrin_test_host" \
    configure_and_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release
"$ROOT/tools/install-modules.sh" "$ROOT/build/release"

if [ -x "$ROOT/tools/windows/build.sh" ]; then
    "$ROOT/tools/windows/build.sh"
fi
