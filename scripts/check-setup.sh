#!/usr/bin/env bash
# Checks that the README, .ci/run and the man pages agree on the two commands and the Debian
# packages: README.md's "The two commands" holds exactly two one-line commands (run, then test),
# each a program of this tree; .ci/run runs the test command as written; man/medoffice.1 names
# both commands, and no man page names another script; every row of README.md's package table
# is read by scripts/setup.sh, and the man page points to that table. Exit status 0 when they
# agree, 1 with what disagrees on stderr.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
source scripts/setup.sh
status=0
fail() {
    echo "check-setup: $*" >&2
    status=1
}

# The lines of README.md's section "## NAME", without the heading.
section() {
    sed -n "/^## $1\$/,/^## /{/^## /!p}" README.md
}

# The commands: indented or fenced code lines of the section.
mapfile -t commands < <(section 'The two commands' | awk '
    /^```/ { fenced = !fenced; next }
    fenced || /^    [^ ]/ { sub(/^ +/, ""); print }')
if ((${#commands[@]} != 2)); then
    fail "README.md's \"The two commands\" has ${#commands[@]} command lines, not 2: ${commands[*]}"
    exit 1
fi
run=${commands[0]} test=${commands[1]}
for command in "$run" "$test"; do
    program=${command%% *}
    [[ -f $program && -x $program ]] || fail "README.md's command \"$command\": $program is no program of this tree"
done

grep -qxF -e "$test" .ci/run || fail ".ci/run does not run the test command \"$test\" as written"

# Man pages as plain text: font changes and the roff escapes of these lines dropped.
man_text() {
    sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\%//g' -e 's/\\(lq/"/g' -e 's/\\(rq/"/g' \
        -e 's/^\.[A-Z]* //' "$1"
}
page=$(man_text man/medoffice.1 | tr '\n' ' ')
[[ $page == *"$run"*"$test"* ]] || fail "man/medoffice.1 does not name \"$run\" and then \"$test\""
[[ $page == *'"The Debian packages" of README.md'* ]] ||
    fail "man/medoffice.1 does not point to README.md's \"The Debian packages\" for the list"
for man in man/*.1; do
    while read -r named; do
        [[ $named == "${run%% *}" || $named == "${test%% *}" ]] ||
            fail "$man names $named, not one of the two commands"
    done < <(man_text "$man" | grep -o 'scripts/[A-Za-z0-9_.-]*')
done

# The package table: every body row is one that the commands read, each package once.
rows=$(section 'The Debian packages' | grep -c '^|[[:space:]]*`')
mapfile -t program < <(setup_list program)
mapfile -t tests < <(setup_list tests)
((${#program[@]} > 0)) || fail "README.md's package table has no package of the program"
((${#tests[@]} > ${#program[@]})) || fail "README.md's package table has no package of the tests"
((${#tests[@]} == rows)) || fail "README.md's package table has $rows rows, of which ${#tests[@]} name a package of the program or the tests"
for p in "${tests[@]}"; do
    [[ $p =~ ^[a-z0-9][a-z0-9+.-]+$ ]] || fail "README.md's package table: \"$p\" is no Debian package name"
done
duplicates=$(printf '%s\n' "${tests[@]}" | sort | uniq -d)
[[ -z $duplicates ]] || fail "README.md's package table names twice: $duplicates"
exit $status
