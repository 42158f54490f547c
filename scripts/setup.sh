# shellcheck shell=bash
# Shared by the README's two commands (sourced): the Debian packages of README.md's table that a
# group needs, installed when they are missing, and as many build and test jobs as the machine
# has cores. Messages name the command that was typed ($0).

# setup_list GROUP: the packages of GROUP ("program", or "tests" for the program's and the
# tests'), one a line, from the rows "| `name` | group | what uses it |" of README.md's section
# "The Debian packages".
setup_list() {
    local groups='program'
    [[ $1 == tests ]] && groups='program|tests'
    sed -nE "/^## The Debian packages\$/,/^## /s/^\|[[:space:]]*\`([^\`]+)\`[[:space:]]*\|[[:space:]]*($groups)[[:space:]]*\|.*/\1/p" \
        "$(dirname "${BASH_SOURCE[0]}")/../README.md"
}

# setup_packages GROUP: installs the missing packages of GROUP with apt-get, as root or through
# sudo; without either, or when the install fails, prints the one command to run as root and
# exits with status 1. Installs nothing when nothing is missing.
setup_packages() {
    local me=${0#./} wanted=() missing=() p
    mapfile -t wanted < <(setup_list "$1")
    if ((${#wanted[@]} == 0)); then
        echo "$me: README.md lists no Debian packages for the $1" >&2
        exit 1
    fi
    if ! command -v dpkg-query >/dev/null; then
        echo "$me: not a Debian system; make sure these are installed: ${wanted[*]}" >&2
        return 0
    fi
    for p in "${wanted[@]}"; do
        [[ $(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) == installed ]] || missing+=("$p")
    done
    ((${#missing[@]})) || return 0

    local hint="$me: Debian packages are missing; as root, run: apt-get update && apt-get install --no-install-recommends ${missing[*]}"
    local sudo=()
    if ((EUID != 0)); then
        if ! command -v sudo >/dev/null; then
            echo "$hint" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "$me: installing the missing Debian packages: ${missing[*]}"
    if ! "${sudo[@]}" apt-get update -qq ||
        ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
        echo "$hint" >&2
        exit 1
    fi
}

# setup_jobs: builds and tests with one job per core, unless the caller chose a number.
setup_jobs() {
    export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
    export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
}
