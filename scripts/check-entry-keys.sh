#!/usr/bin/env bash
# Checks that the form-entry keys of man/formtool.1 (between its "entry keys" markers) are the
# table "The keys" of docs/form-entry.md, row by row: the same keys with the same words. The
# README and forms/form_edit.h point to docs/form-entry.md instead of listing them.
# Exit status 0 when they agree, 1 with both lists on stderr when they do not.
set -euo pipefail
cd "$(dirname "$0")/.."

# "KEYS<tab>WHAT" per row of the Markdown table, backquotes left out.
doc_keys() {
    awk '/^## The keys/ { on = 1; next } on && /^## / { exit }
         on && /^\| / && !/^\| key \|/ && !/^\|---/ {
             sub(/^\| /, ""); sub(/ \|$/, ""); split($0, cell, / \| /)
             print cell[1] "\t" cell[2] }' docs/form-entry.md | tr -d '`'
}

# The same from the man page: each .TP, its .B line and the text up to the next .TP.
man_keys() {
    awk '/^\.\\" entry keys: begin/ { on = 1; next } /^\.\\" entry keys: end/ { on = 0 }
         !on { next }
         /^\.TP/ { if (key != "") print key "\t" text; key = ""; text = ""; next }
         /^\.B / { key = substr($0, 4); next }
         { text = text == "" ? $0 : text " " $0 }
         END { if (key != "") print key "\t" text }' man/formtool.1 |
        sed -e 's/\\-/-/g' -e 's/\\e/\\/g'
}

doc=$(doc_keys)
man=$(man_keys)
if [[ -z $doc || $doc != "$man" ]]; then
    echo "check-entry-keys: man/formtool.1 and docs/form-entry.md list other form-entry keys" >&2
    diff <(echo "$doc") <(echo "$man") >&2 || true
    exit 1
fi
