#!/usr/bin/env bash
# formtool run in tmux: the patient card filled in from a shell that keeps the values
# (values=$(formtool run ...)): typing into every field type, Tab and Shift-Tab, a refused fee
# showing its reason, F10 printing the JSON; Esc printing nothing with status 3; --set prefilling
# the card and refusing a value the field may not hold; on a form of every type and flag, F10 at
# once printing every editable field's initial value.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_FORMTOOL:-} ]] || e2e_fail "E2E_FORMTOOL is not set"
card=$E2E_FORMS_DIR/card.CFO
json=$E2E_DIR/values.json

# Runs formtool run with the arguments from a shell, the values kept in a variable, as a script
# would, and written to $json.
run_card() {
    e2e_shell 80 25 tmux-256color
    e2e_shell_run "values=\$('$E2E_FORMTOOL' run $*); s=\$?; printf '%s' \"\$values\" >'$json'; (exit \$s)"
    e2e_wait_for "Surname:"
}
expect_json() {
    [[ $(<"$json") == "$1" ]] || e2e_fail "the values: $(<"$json"), expected $1"
}
cursor_at() { # COL ROW, 0-based as tmux counts
    [[ $(e2e_tmux display -p -t e2e '#{cursor_x} #{cursor_y}') == "$1 $2" ]]
}

# The card at the centre: (18, 8) is its top-left corner, the fields start at column 31.
run_card "'$card'"
e2e_type "Smith"
e2e_send Tab
e2e_type "John"
e2e_send Tab
e2e_type "150396"
e2e_wait_for "Born:       15.03.96"
e2e_send Tab Space Tab Space
e2e_wait_for "Insurance:  Statutory"
e2e_send Tab
e2e_type "600"
e2e_send Tab
e2e_wait_for "must be between 0.00 and 500.00"
e2e_wait_until cursor_at 34 13 # still in the fee, after the typed 600
e2e_send BSpace BSpace BSpace
e2e_type "45.5"
e2e_wait_gone "must be between"
e2e_send BTab # back to the insurance, the fee stored
e2e_wait_for "Fee:          45.50"
e2e_type "+"
e2e_wait_for "Insurance:  Private"
e2e_send Tab Tab
e2e_type "Pays cash"
e2e_send F10
e2e_shell_status 0
e2e_wait_gone "Surname:"
expect_json '{"surname":"Smith","first":"John","born":"1996-03-15","insured":false,"insurer":"Private","fee":45.5,"note":"Pays cash"}'

# Esc: nothing printed, status 3, the typed text put back.
run_card "'$card'"
e2e_type "Jones"
e2e_wait_for "Surname:    Jones"
e2e_send Escape
e2e_shell_status 3
expect_json ''

# Prefilled by --set, every value read as if typed (a ',' as the point, an item in any case).
run_card "'$card' --set surname=Müller --set born=1950-02-01 --set insured=no --set insurer=private --set fee=12,5"
e2e_wait_for "Surname:    Müller"
e2e_wait_for "Born:       01.02.50"
e2e_send F10
e2e_shell_status 0
expect_json '{"surname":"Müller","first":"","born":"1950-02-01","insured":false,"insurer":"Private","fee":12.5,"note":""}'

# A value the field may not hold, a name the form lacks, a protected field: errors, no screen.
"$E2E_FORMTOOL" run "$card" --set fee=600 >"$E2E_DIR/out" 2>"$E2E_DIR/err" </dev/null
(($? == 1)) || e2e_fail "--set fee=600 did not give status 1"
[[ $(<"$E2E_DIR/err") == "formtool: $card: --set fee=600: must be between 0.00 and 500.00" ]] ||
    e2e_fail "--set fee=600: $(<"$E2E_DIR/err")"
[[ ! -s $E2E_DIR/out ]] || e2e_fail "--set fee=600 printed $(<"$E2E_DIR/out")"
"$E2E_FORMTOOL" run "$card" --set born=31.02.15 2>"$E2E_DIR/err" </dev/null
[[ $(<"$E2E_DIR/err") == *"--set born=31.02.15: February 2015 has 28 days" ]] || e2e_fail "born: $(<"$E2E_DIR/err")"
"$E2E_FORMTOOL" run "$card" --set nobody=1 2>"$E2E_DIR/err" </dev/null
[[ $(<"$E2E_DIR/err") == *"--set nobody: the form has no field of that name" ]] || e2e_fail "$(<"$E2E_DIR/err")"
"$E2E_FORMTOOL" run "$card" --set fee 2>/dev/null </dev/null
(($? == 2)) || e2e_fail "--set without NAME=VALUE is not a usage error"

# Every type and flag: F10 at once gives every editable field's initial value; the protected
# field, the field without a name and the second field of a name are left out.
cat >"$E2E_DIR/every.toml" <<'FORM'
[form]
width = 40
height = 12
colour = "white on blue"

[[field]]
name = "count"
type = "number"
col = 1
row = 1
width = 5
value = -42
flags = ["mark1"]

[[field]]
name = "price"
type = "decimal"
col = 1
row = 2
width = 8
decimals = 2
value = 3.25
flags = ["mark2"]

[[field]]
name = "secret"
type = "text"
col = 1
row = 3
width = 10
value = "pssst"
flags = ["hidden"]

[[field]]
name = "label"
type = "text"
col = 1
row = 4
value = "Fixed"
flags = ["protected"]

[[field]]
name = "visit"
type = "date"
col = 1
row = 5
style = "month-first"
value = "24.12.15"
flags = ["mark3"]

[[field]]
name = "none"
type = "date"
col = 12
row = 5

[[field]]
name = "paid"
type = "logical"
col = 1
row = 6
width = 5
style = "true-false"
value = true

[[field]]
name = "pay"
type = "choice"
col = 1
row = 7
width = 6
items = ["Cash", "Card"]
value = 2

[[field]]
name = "unset"
type = "choice"
col = 1
row = 8
width = 6
items = ["Cash", "Card"]

[[field]]
type = "text"
col = 1
row = 9
width = 4
value = "anon"

[[field]]
name = "COUNT"
type = "number"
col = 1
row = 10
width = 3
value = 7
FORM
"$E2E_FORMTOOL" compile "$E2E_DIR/every.toml" -o "$E2E_DIR/every.CFO" || e2e_fail "compile every.toml"
e2e_shell 80 25 tmux-256color
e2e_shell_run "values=\$('$E2E_FORMTOOL' run '$E2E_DIR/every.CFO' --col 1 --row 1); s=\$?; printf '%s' \"\$values\" >'$json'; (exit \$s)"
e2e_wait_for "Fixed"
# The hidden field in the colour of its background (blue on blue) and the rest as it is.
[[ $(e2e_sgr_at "pssst") == "fg=34 bg=44 bold=0" ]] || e2e_fail "the hidden field shows: $(e2e_sgr_at "pssst")"
e2e_send F10
e2e_shell_status 0
expect_json '{"count":-42,"price":3.25,"secret":"pssst","visit":"1915-12-24","none":null,"paid":true,"pay":"Card","unset":null}'
e2e_pass
