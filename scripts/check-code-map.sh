#!/usr/bin/env bash
# Checks that docs/code-map.md names every tracked file of the tree. The map names files in
# backquotes: a path (`ui/console.h`), a choice of endings (`ui/pulldown.{h,cpp}`), a placeholder
# (`tests/<module>_test.cpp`), a wildcard (`tests/e2e/*_e2e.sh`) or a folder (`fuzz/corpus/`).
# Exit status 0 when every file is named, 1 with the files the map lacks on stderr.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

# The map's names as shell patterns, one a line.
patterns() {
    # shellcheck disable=SC2016 # Markdown's backquotes, not a command
    grep -o '`[^` ]*[/.][^` ]*`' docs/code-map.md | tr -d '`' | while read -r name; do
        # A top-level folder (`ui/`), a bare `*.txt` or a system header names no file here.
        [[ $name =~ ^[^/]*/$ || $name == \*.* || $name == \<*\> ]] && continue
        name=$(sed -E 's/<[^>]*>/*/g; s#/$#/*#' <<<"$name")
        if [[ $name =~ ^(.*)\{([^}]*)\}(.*)$ ]]; then
            local head=${BASH_REMATCH[1]} tail=${BASH_REMATCH[3]} choice
            IFS=, read -ra choices <<<"${BASH_REMATCH[2]}"
            for choice in "${choices[@]}"; do echo "$head$choice$tail"; done
        else
            echo "$name"
        fi
    done
}

mapfile -t known < <(patterns)
mapfile -t files < <(git ls-files)
if ((${#files[@]} == 0)); then
    echo "check-code-map: no tracked files (not a git checkout?)" >&2
    exit 1
fi
missing=0
for file in "${files[@]}"; do
    for pattern in "${known[@]}"; do
        # shellcheck disable=SC2053 # the map's names are patterns
        [[ $file == $pattern ]] && continue 2
    done
    echo "check-code-map: docs/code-map.md does not name $file" >&2
    missing=1
done
exit $missing
