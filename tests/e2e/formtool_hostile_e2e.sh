#!/usr/bin/env bash
# formtool on hostile texts: field names, items and values that would set the terminal's title,
# write its clipboard or clear its screen, in a form file, in a source and in a file name. No
# control character from them reaches standard output or error of any command, in a UTF-8
# locale or not (where messages and dumps keep to ASCII, since a terminal that is not UTF-8 takes
# the bytes 0x80 to 0x9F of UTF-8 characters, such as the 0x9B of ╛, for controls), and the dump
# of such a form still compiles to the very same file.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_FORMTOOL:-} ]] || e2e_fail "E2E_FORMTOOL is not set"
cd "$E2E_DIR" || e2e_fail "no work folder"

# Fails when the file holds a control character: C0 but the line end, DEL, or C1 in UTF-8.
no_controls() {
    if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$1" || LC_ALL=C grep -q $'\xc2[\x80-\x9f]' "$1"; then
        e2e_fail "$2 holds a control character: $(od -c "$1" | head -20)"
    fi
}
ascii_only() {
    ! LC_ALL=C grep -q $'[\x80-\xff]' "$1" || e2e_fail "$2 holds more than ASCII: $(<"$1")"
}

cat >hostile.toml <<'FORM'
[form]
width = 40
height = 6

[[field]]
name = "\u001B]0;t\u0007"
type = "choice"
col = 1
row = 1
width = 2
items = ["\u001B]52;c;aGk=\u0007", "\u001B[2J¢╛2J"]
value = 1

[[field]]
name = "¢1m"
type = "text"
col = 5
row = 1
width = 30
value = "\u001B[?1049h\u001B]2;x\u0007"
extra = "\u001B[31m"
FORM
cat >mistakes.toml <<'FORM'
[form]
width = 40
height = 6
colour = "\u001B[2J\u001B]52;c;aGk=\u0007"
"\u001B]0;pwned\u0007" = 1
FORM
printf '[form]\nwidth = \033]0;raw\007\n' >raw.toml
printf 'T refused \033[2J' >refused.CFO
evil=$'evil\e]0;t\a.CFO'

for locale in C C.UTF-8; do
    export LC_ALL=$locale
    "$E2E_FORMTOOL" compile hostile.toml -o hostile.CFO 2>compile.err || e2e_fail "compile"
    cp hostile.CFO "$evil"
    "$E2E_FORMTOOL" check hostile.CFO >check.out 2>check.err || e2e_fail "check"
    grep -q 'warning: field 1 .* the item' check.err || e2e_fail "check's warnings: $(<check.err)"
    "$E2E_FORMTOOL" check "$evil" >evil.out 2>evil.err || e2e_fail "check of the evil name"
    "$E2E_FORMTOOL" dump hostile.CFO >dump.toml 2>dump.err || e2e_fail "dump"
    "$E2E_FORMTOOL" compile dump.toml -o again.CFO 2>again.err || e2e_fail "compile of the dump"
    cmp -s hostile.CFO again.CFO || e2e_fail "the dump does not compile to the same file"
    "$E2E_FORMTOOL" preview --svg hostile.CFO >form.svg 2>svg.err || e2e_fail "preview --svg"
    "$E2E_FORMTOOL" compile mistakes.toml -o out.CFO 2>mistakes.err && e2e_fail "compile of mistakes"
    grep -q "unknown key" mistakes.err || e2e_fail "the mistakes' report: $(<mistakes.err)"
    "$E2E_FORMTOOL" compile raw.toml -o out.CFO 2>raw.err && e2e_fail "compile of raw controls"
    "$E2E_FORMTOOL" check refused.CFO 2>refused.err && e2e_fail "check of a refused file"
    cp refused.CFO "$evil"
    "$E2E_FORMTOOL" dump "$evil" 2>evil_refused.err && e2e_fail "dump of a refused file"

    for f in compile.err check.out check.err evil.out evil.err dump.toml dump.err again.err \
        form.svg svg.err mistakes.err raw.err refused.err evil_refused.err; do
        no_controls "$f" "$f in $locale"
    done
    if [[ $locale == C ]]; then
        for f in compile.err check.out check.err evil.out evil.err dump.toml dump.err \
            mistakes.err raw.err refused.err evil_refused.err; do
            ascii_only "$f" "$f in $locale"
        done
    fi
done
grep -qF 'with 2 fields (\x1B]0;t\x07, ¢1m)' check.out || e2e_fail "check's summary: $(<check.out)"
grep -qF 'evil\u001B]0;t\u0007.CFO: a form' evil.out || e2e_fail "the evil name: $(<evil.out)"
e2e_pass
