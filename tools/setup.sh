#!/usr/bin/env bash
# Installs what the build needs, builds the modules (Linux and Windows), installs the Linux modules
# where hosts look for them, and shows what a host sees of the installed modules.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/tools/install-packages.sh"
configure_and_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release

if [ -x "$ROOT/tools/windows/build.sh" ]; then
    "$ROOT/tools/windows/build.sh"
fi

"$ROOT/tools/install-modules.sh" "$ROOT/build/release"
