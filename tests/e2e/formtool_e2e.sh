#!/usr/bin/env bash
# formtool from the command line: check of a form with overlapping fields says so on stderr and
# still succeeds, check of the shipped form warns of nothing and of a status form with a field of
# the wrong type warns of that, and preview --svg writes the form alone as the engine draws it.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_FORMTOOL:-} ]] || e2e_fail "E2E_FORMTOOL is not set"

cat >"$E2E_DIR/overlap.toml" <<'FORM'
[form]
width = 20
height = 3
colour = "white on blue"

[[field]]
name = "menu"
type = "number"
col = 1
row = 1
width = 4

[[field]]
name = "option"
type = "number"
col = 3
row = 1
width = 2
max = 1000
FORM
"$E2E_FORMTOOL" compile "$E2E_DIR/overlap.toml" -o "$E2E_DIR/overlap.CFO" || e2e_fail "compile"
"$E2E_FORMTOOL" check "$E2E_DIR/overlap.CFO" >"$E2E_DIR/out" 2>"$E2E_DIR/err"
status=$?
((status == 0)) || e2e_fail "check with warnings gave status $status"
grep -q "a form of 20 x 3 with 2 fields (menu, option)" "$E2E_DIR/out" || e2e_fail "check's line: $(<"$E2E_DIR/out")"
expected="formtool: $E2E_DIR/overlap.CFO: warning: field 2 \"option\": the maximum 1000 can never be shown in width 2, which shows at most 99
formtool: $E2E_DIR/overlap.CFO: warning: field 2 \"option\" overlaps field 1 \"menu\" on row 1, columns 3-4"
[[ $(<"$E2E_DIR/err") == "$expected" ]] || e2e_fail "check's warnings: $(<"$E2E_DIR/err")"

"$E2E_FORMTOOL" check "$E2E_FORMS_DIR/pulldown.CFO" >/dev/null 2>"$E2E_DIR/err" || e2e_fail "check of the shipped form"
[[ ! -s $E2E_DIR/err ]] || e2e_fail "the shipped form has warnings: $(<"$E2E_DIR/err")"

# The program's status form with "menu" a text field: check warns that the program cannot use it.
sed '/^name = "menu"$/,/^type/s/^type = "number"$/type = "text"/' "$E2E_SOURCE_DIR/app/forms/pulldown.toml" \
    >"$E2E_DIR/wrong.toml"
"$E2E_FORMTOOL" compile "$E2E_DIR/wrong.toml" -o "$E2E_DIR/PullDown.cfo" || e2e_fail "compile of wrong.toml"
"$E2E_FORMTOOL" check "$E2E_DIR/PullDown.cfo" >/dev/null 2>"$E2E_DIR/err" || e2e_fail "check of PullDown.cfo"
expected="formtool: $E2E_DIR/PullDown.cfo: warning: field 2 \"menu\" is a text field, but the program needs a number field \"menu\" in its form \"pulldown\" and takes this one as absent"
[[ $(<"$E2E_DIR/err") == "$expected" ]] || e2e_fail "check of the wrong status form: $(<"$E2E_DIR/err")"

"$E2E_FORMTOOL" preview --svg "$E2E_FORMS_DIR/pulldown.CFO" -o "$E2E_DIR/form.svg" || e2e_fail "preview --svg"
# 40 x 5 cells of 9 x 18; the labels in white on blue, the frame in light cyan.
grep -q '^<svg [^>]*width="360" height="90"' "$E2E_DIR/form.svg" || e2e_fail "the picture's size"
grep -q '^<text x="18" y="32" fill="#ffffff"[^>]*>Menu:</text>$' "$E2E_DIR/form.svg" || e2e_fail "the label Menu:"
grep -q '^<path stroke="#55ffff" ' "$E2E_DIR/form.svg" || e2e_fail "the frame"
[[ $("$E2E_FORMTOOL" preview --svg "$E2E_FORMS_DIR/pulldown.CFO") == "$(<"$E2E_DIR/form.svg")" ]] ||
    e2e_fail "preview --svg to standard output differs from -o"
"$E2E_FORMTOOL" preview --svg "$E2E_FORMS_DIR/pulldown.CFO" --col 2 2>/dev/null
(($? == 2)) || e2e_fail "--svg with --col is not a usage error"
e2e_pass
