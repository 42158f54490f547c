#!/usr/bin/env bash
# Runs shellcheck over every shell script of the tree: each tracked *.sh file and each tracked
# file whose first line starts a shell (.ci/run), the files they source followed. Exit status 0
# clean, 1 with shellcheck's findings on stdout, 77 when shellcheck is not installed (ctest
# `shellcheck` skips then).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v shellcheck >/dev/null; then
    echo "check-shell: shellcheck is not installed (Debian package shellcheck)"
    exit 77
fi

scripts=()
while IFS= read -r file; do
    if [[ $file == *.sh ]] || head -c 64 "$file" | head -n 1 | grep -qE '^#!.*[/ ](ba|da)?sh$'; then
        scripts+=("$file")
    fi
done < <(git ls-files)
if ((${#scripts[@]} == 0)); then
    echo "check-shell: no tracked scripts (not a git checkout?)" >&2
    exit 1
fi
shellcheck --external-sources --source-path=SCRIPTDIR "${scripts[@]}"
