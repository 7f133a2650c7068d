# Shared set-up of scripts/run and scripts/test: install missing Debian packages, then
# configure and build. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# ccache hashes paths under the checkout relative to it, and not the build directory, so every
# clone shares its cache (the debug information then names the first clone's directories).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

install_missing_packages() {
    local wanted missing=()
    wanted=$(grep -v '^#' "$ROOT/scripts/packages.txt" | grep -v '^$')
    for p in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
    fi
}

# configure DIR [cmake options...]: configures a build directory once.
configure() {
    local dir="$1"
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        # ccache makes rebuilds of a fresh clone quick when the machine has built it before.
        local launcher=()
        if command -v ccache >/dev/null; then
            launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        fi
        cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@"
    fi
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    configure "$@"
    cmake --build "$1" -j "$(nproc)"
}

# The German and French locales, whose number and date forms the tests of the player's
# language check; Debian installs the definitions but generates none of them.
generate_test_locales() {
    local l sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    for l in de_DE fr_FR; do
        if ! locale -a 2>/dev/null | grep -qix "$l.utf-\?8"; then
            echo "Generating the locale $l.UTF-8"
            $sudo localedef -i "$l" -c -f UTF-8 "$l.UTF-8" || true
        fi
    done
}

install_missing_packages
generate_test_locales
