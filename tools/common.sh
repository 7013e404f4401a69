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
