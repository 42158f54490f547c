#!/usr/bin/env bash
# Formats each man page given with groff (all warnings on) and, where it is installed, lints it
# with mandoc; any warning fails. Exit status 0 clean, 1 a page warned, 77 no groff to check with.
set -uo pipefail
command -v groff >/dev/null || { echo "man/check.sh: groff is not installed"; exit 77; }
status=0
for page in "$@"; do
    out=$(groff -man -Tutf8 -z -ww "$page" 2>&1)
    if command -v mandoc >/dev/null; then
        out+=$(mandoc -T lint -W warning "$page" 2>&1)
    fi
    if [[ -n $out ]]; then
        echo "$page:"
        echo "$out"
        status=1
    fi
done
exit $status
