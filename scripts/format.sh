#!/usr/bin/env bash
# Formats every C++ file of the tree with clang-format and the repository's .clang-format, or,
# with --check, changes nothing and fails when a file differs from that format. Files may be
# named; without names every tracked *.cpp and *.h is taken. Exit status 0 formatted (or every
# file already is), 1 a file differs (--check) or clang-format failed, 2 clang-format is missing.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

check=0
if [[ ${1:-} == --check ]]; then
    check=1
    shift
fi
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
    echo "format.sh: $clang_format is not installed (Debian package clang-format)" >&2
    exit 2
fi

files=("$@")
if ((${#files[@]} == 0)); then
    mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null)
    ((${#files[@]})) || mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi

if ((check)); then
    "$clang_format" --dry-run --Werror "${files[@]}"
else
    "$clang_format" -i "${files[@]}"
fi
