#!/bin/sh
# Checks the cross-built Windows modules (tools/windows/build.sh): what they export and
# import, the test host's checks under Wine, the VST2 module opened and unloaded over and
# over, each editor on a virtual screen (pictures in BUILD_DIR/test-output) and each editor
# opened and closed while audio and automation threads run. Ends with "N passed, M failed";
# exits 1 when a check fails.
# Usage: tools/windows/test.sh [BUILD_DIR]   (default: build/win)
set -u

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$repo/build/win}")
artefacts=$build/plugin/tavrin_artefacts/Release
vst3="$artefacts/VST3/Pro 2 Tavrin.vst3/Contents/x86_64-win/Pro 2 Tavrin.vst3"
vst2="$artefacts/VST/Pro 2 Tavrin.dll"
host=$build/tests/host/tavrin_test_host_artefacts/Release/tavrin_test_host.exe
output=$build/test-output
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
objdump=x86_64-w64-mingw32-objdump

# Wine and the plug-in keep their files in a prefix and a home of their own, in the build tree.
export WINEPREFIX="$build/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$build/home" XDG_CONFIG_HOME="$build/home/.config"
mkdir -p "$HOME" "$output"

passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# check NAME COMMAND...: runs COMMAND, counts it, shows its output when it fails. A program
# that crashed under Wine fails the check even when it exits with status 0, which Wine's
# debugger may give it after printing the backtrace.
check() {
    name=$1
    shift
    if "$@" > "$log" 2>&1 && ! grep -q '^wine: Unhandled' "$log"; then
        passed=$((passed + 1))
        echo "  ok    $name"
    else
        failed=$((failed + 1))
        echo "  FAIL  $name"
        sed 's/^/        /' "$log"
    fi
}

windows_path() {
    printf 'Z:%s' "$1" | tr / '\\'
}

exports_all() {
    module=$1
    shift
    table=$($objdump -p "$module") || return 1
    for symbol in "$@"; do
        echo "$table" | grep -Eq "^[[:space:]]+\[ *[0-9]+\] $symbol\$" || { echo "missing export $symbol"; return 1; }
    done
}

# Every DLL a module imports must be one Windows ships (Wine's system folder holds a stand-in
# for each) and none may be the compiler's runtime, which must be linked in statically.
imports_system_only() {
    dlls=$($objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p') || return 1
    echo "imports: $(echo $dlls)"
    [ -n "$dlls" ] || return 1
    for dll in $dlls; do
        lower=$(echo "$dll" | tr 'A-Z' 'a-z')
        case $lower in
            libstdc++*|libgcc*|libwinpthread*) echo "imports the compiler runtime $dll"; return 1 ;;
        esac
        [ -f "$WINEPREFIX/drive_c/windows/system32/$lower" ] || { echo "not a system DLL: $dll"; return 1; }
    done
}

# Wine's desktop process keeps the display it started with for as long as its server runs:
# let the server of earlier runs end, so this run's virtual screen is the one Wine draws on.
editor_screenshot() {
    "$wineserver" -w
    timeout 180 xvfb-run -a -s "-screen 0 1920x1200x24" \
        sh "$repo/tests/host/editor-screenshot.sh" "$output/$1" "$wine" "$host" --editor "$(windows_path "$2")" 5
}

# Opens and closes the editor OPENINGS times while audio and automation threads drive the module.
editor_stress() {
    "$wineserver" -w
    timeout 120 xvfb-run -a -s "-screen 0 1920x1200x24" "$wine" "$host" --editor-stress "$(windows_path "$1")" "$2"
}

for file in "$vst3" "$vst2" "$host"; do
    [ -f "$file" ] || { echo "missing $file: run tools/windows/build.sh first"; echo "0 passed, 1 failed"; exit 1; }
done

start=$(date +%s)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    check "Wine prefix created" timeout 120 "$wine" wineboot --init
fi
# The virtual screen has no window manager: Wine waits 2 s for one to withdraw each window it
# lets a window manager handle, which made every editor closing take about 10 s. Unmanaged
# windows close at once.
check "Wine windows unmanaged" timeout 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
# A program that crashes gets Wine's debugger, which by default waits on its crash dialog, on a
# screen nobody looks at, until the check's timeout ends it. Without the dialog the debugger
# prints the backtrace and ends the program at once, and the check shows both.
check "Wine crashes reported at once" timeout 60 "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f

echo "Module exports and imports"
check "VST3 exports GetPluginFactory, InitDll, ExitDll" exports_all "$vst3" GetPluginFactory InitDll ExitDll
check "VST2 exports VSTPluginMain" exports_all "$vst2" VSTPluginMain
check "VST3 imports Windows system DLLs only" imports_system_only "$vst3"
check "VST2 imports Windows system DLLs only" imports_system_only "$vst2"

echo "Test host under Wine"
check "VST3 host checks" timeout 120 "$wine" "$host" --check "$(windows_path "$vst3")"
check "VST2 host checks" timeout 120 "$wine" "$host" --check "$(windows_path "$vst2")"
# JUCE's VST2 host unloads the module whenever its last instance closes (its VST3 host keeps
# modules loaded until it ends), as a host's plug-in scan does.
check "VST2 module opened, played, closed and unloaded 50 times" timeout 120 "$wine" "$host" --reopen "$(windows_path "$vst2")" 50
check "VST3 editor (test-output/win-vst3-editor.png)" editor_screenshot win-vst3-editor.png "$vst3"
check "VST2 editor (test-output/win-vst2-editor.png)" editor_screenshot win-vst2-editor.png "$vst2"
check "VST3 editor opened and closed 20 times under load" editor_stress "$vst3" 20
check "VST2 editor opened and closed 20 times under load" editor_stress "$vst2" 20

"$wineserver" -w
echo "Windows checks took $(($(date +%s) - start)) s"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
