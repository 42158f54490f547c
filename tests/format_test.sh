#!/usr/bin/env bash
# The format check of the tree: scripts/format.sh --check fails on a file that clang-format would
# change, and passes on every C++ file of the tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$top/.clang-format" "$work/"
printf 'int  main( ) {return 0;}\n' >"$work/bad.cpp"
if "$top/scripts/format.sh" --check "$work/bad.cpp" 2>/dev/null; then
    echo "format_test: the check passed a file that is not formatted" >&2
    exit 1
fi
"$top/scripts/format.sh" --check
