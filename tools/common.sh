# Settings shared by the set-up and test scripts.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc)
export CCACHE_BASEDIR="$ROOT" CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime CCACHE_MAXSIZE=5G

# configure_and_build BUILD_DIR [cmake options...]   (BUILD_TARGETS: build only these targets)
configure_and_build() {
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    ninja -C "$dir" -j "$JOBS" ${BUILD_TARGETS:-}
}

# processor_seconds VAR: sets VAR to the processor seconds (user and system) that this shell's
# ended child processes have taken so far. The shell's own `times` counts them; a command
# substitution would count only its own subshell's children.
processor_seconds() {
    local file="${TMPDIR:-/tmp}/tavrin-times.$$" line
    times > "$file"
    { read -r line; read -r line; } < "$file"
    rm -f "$file"
    printf -v "$1" '%s' "$(awk -v user="${line% *}" -v sys="${line#* }" '
        function seconds(t, part) { split(t, part, /[ms]/); return part[1] * 60 + part[2] }
        BEGIN { printf "%.0f", seconds(user) + seconds(sys) }')"
}
