#!/usr/bin/env bash
# formtool run in tmux: the patient card filled in from a shell that keeps the values
# (values=$(formtool run ...)): typing into every field type, Tab and Shift-Tab, a refused fee
# showing its reason, F10 printing the JSON; Esc printing nothing with status 3; dates of birth
# before 1937 typed with four-digit years, a two-digit one read by the window and said in full;
# a paste into the fee read whole; --set prefilling the card and refusing a value the field may
# not hold or that typing could not enter; Ctrl-C, Ctrl-Z and fg; a form too large for the
# terminal; on a form of every type and flag, F10 at once printing every editable field's
# initial value.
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

# Esc on the changed card asks first: N goes back to the field with what was typed, Y discards
# it (nothing printed, status 3); --no-confirm ends at once.
run_card "'$card'"
e2e_type "Jones"
e2e_wait_for "Surname:    Jones"
e2e_send Escape
e2e_wait_for "Discard the changes? Y yes, N no"
e2e_type "n"
e2e_wait_gone "Discard the changes?"
e2e_type "es"
e2e_wait_for "Surname:    Joneses"
e2e_send Escape
e2e_wait_for "Discard the changes? Y yes, N no"
e2e_type "y"
e2e_shell_status 3
expect_json ''
run_card "'$card' --no-confirm"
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

# A date of birth of 1931 typed with its year in full; a two-digit year read by the window (the
# clock's year and the 89 years before it, 10 after), said in full since the field showed none.
run_card "'$card'"
e2e_send Tab Tab
e2e_type "15031931"
e2e_wait_for "Born:       15.03.31"
e2e_send BTab
e2e_wait_gone "read as"
e2e_send Tab
e2e_type "1.2.1930"
e2e_send F10
e2e_shell_status 0
[[ $(<"$json") == *'"born":"1930-02-01"'* ]] || e2e_fail "born: $(<"$json")"
run_card "'$card'"
e2e_send Tab Tab
e2e_type "15.03.31"
e2e_send Tab
first_year=$(($(date +%Y) - 89))
window_year=$((first_year + (31 - first_year % 100 + 100) % 100))
e2e_wait_for "read as 15.03.$window_year"
e2e_send F10
e2e_shell_status 0
[[ $(<"$json") == *"\"born\":\"$window_year-03-15\""* ]] || e2e_fail "born: $(<"$json")"

# A paste of 1e2 into the fee is refused whole, one of 12,5 read whole.
paste_text() {
    e2e_tmux set-buffer -b e2e_paste -- "$1" || e2e_fail "set-buffer"
    e2e_tmux paste-buffer -p -d -b e2e_paste -t e2e || e2e_fail "paste-buffer"
}
run_card "'$card'"
e2e_send Tab Tab Tab Tab Tab
paste_text "1e2"
e2e_wait_for "not a number"
paste_text "12,5"
e2e_wait_for "Fee:        12.50"
e2e_send F10
e2e_shell_status 0
[[ $(<"$json") == *'"fee":12.5'* ]] || e2e_fail "fee: $(<"$json")"

# --set as typing: a year in full, a choice set back to none, trailing blanks dropped.
run_card "'$card' --set born=15.03.1931 --set insurer=private --set insurer= --set 'first=Ann   '"
e2e_wait_for "Born:       15.03.31"
e2e_send F10
e2e_shell_status 0
[[ $(<"$json") == *'"first":"Ann","born":"1931-03-15","insured":true,"insurer":null'* ]] ||
    e2e_fail "--set: $(<"$json")"

# Names of every script, typed into the surname, pasted into the first name and set into the
# note, shown in each field and printed exactly; a decomposed Nguyễn is the same text.
names=("Şahin" "Łukasz" "Nguyễn" $'Nguye\xcc\x82\xcc\x83n' "Ørsted" "Søren" "Ærø" "Ελένη" "Иванов"
    "山田太郎" "Zoë" "João" "Dvořák" "5μg")
for name in "${names[@]}"; do
    nfc=$name
    [[ $name == Nguye* ]] && nfc="Nguyễn"
    run_card "'$card' --set 'note=$name'"
    e2e_type "$name"
    e2e_send Tab
    paste_text "$name"
    e2e_wait_for "Surname:    $nfc"
    e2e_wait_for "First name: $nfc"
    e2e_wait_for "Note:       $nfc"
    e2e_send F10
    e2e_shell_status 0
    [[ $(<"$json") == *"\"surname\":\"$nfc\",\"first\":\"$nfc\""*"\"note\":\"$nfc\"}" ]] ||
        e2e_fail "$nfc: $(<"$json")"
done
# 山田 takes two cells a character: the blank after the name is the field's ninth cell.
run_card "'$card' --set surname=山田太郎 --set first=x"
e2e_wait_for "Surname:    山田太郎"
[[ $(e2e_tmux display -p -t e2e '#{pane_width}') == 80 ]] || e2e_fail "the pane's width"
row=$(e2e_screen | grep -n "Surname:" | cut -d: -f1)
e2e_send Tab
e2e_wait_until cursor_at 31 $((row))
e2e_send BTab End
e2e_wait_until cursor_at 39 $((row - 1))
e2e_send Escape
e2e_shell_status 3

# In the C locale no byte above 0x7F of a field's text reaches the terminal (Ł shows as L, the
# frame in the line-drawing set) and the grid stays in place; the JSON is the exact UTF-8.
out=$E2E_DIR/c_locale.out
: >"$out"
e2e_shell 80 25 tmux-256color
e2e_pipe "$out"
e2e_shell_run "values=\$(LC_ALL=C '$E2E_FORMTOOL' run '$card' --set surname=Łukasz --set first=山田); s=\$?; printf '%s' \"\$values\" >'$json'; (exit \$s)"
e2e_wait_for "Surname:    Lukasz"
e2e_wait_for "First name: ??"
[[ $(e2e_screen | grep "Surname:") == *"Surname:    Lukasz                         "* ]] ||
    e2e_fail "the C locale's grid: $(e2e_screen | grep "Surname:")"
e2e_send F10
e2e_shell_status 0
# What the program wrote: everything after the shell's own line before it.
awk 'shown { print } /shell line before/ { shown = 1 }' "$out" >"$out.form"
grep -q "Lukasz" "$out.form" || e2e_fail "the C locale's output lacks the form"
! LC_ALL=C grep -q $'[\x80-\xff]' "$out.form" || e2e_fail "the C locale got bytes above 0x7F"
[[ $(<"$json") == *'"surname":"Łukasz","first":"山田"'* ]] || e2e_fail "C locale JSON: $(<"$json")"

# A character that would garble the screen, held by a form of version 2 (compiled with a
# warning), is printed as its escape: the same text, safe on a terminal.
cat >"$E2E_DIR/rlo.toml" <<'FORM'
[form]
width = 30
height = 3
version = 2

[[field]]
name = "t"
type = "text"
col = 1
row = 1
width = 10
value = "ab\u202Ecd"
FORM
"$E2E_FORMTOOL" compile "$E2E_DIR/rlo.toml" -o "$E2E_DIR/rlo.CFO" 2>"$E2E_DIR/err" ||
    e2e_fail "compile rlo.toml"
[[ $(<"$E2E_DIR/err") == *"holds U+202E, which is refused"* ]] || e2e_fail "no warning: $(<"$E2E_DIR/err")"
e2e_shell 80 25 tmux-256color
e2e_shell_run "values=\$('$E2E_FORMTOOL' run '$E2E_DIR/rlo.CFO'); s=\$?; printf '%s' \"\$values\" >'$json'; (exit \$s)"
e2e_wait_for "ab�cd"
e2e_send F10
e2e_shell_status 0
expect_json '{"t":"ab\u202ecd"}'

# Ctrl-C interrupts as the signal does: nothing printed, status 130, the shell's line stopped.
: >"$json"
run_card "'$card'"
e2e_type "Jones"
e2e_send C-c
e2e_wait_gone "Surname:"
e2e_type "echo code=\$?"
e2e_send Enter
e2e_wait_for "code=130"
[[ ! -s $json ]] || e2e_fail "Ctrl-C printed $(<"$json")"

# Ctrl-Z stops the run as a job, fg continues it with the form and what was typed drawn again.
e2e_shell 80 25 tmux-256color
e2e_shell_run "'$E2E_FORMTOOL' run '$card' >'$json'"
e2e_wait_for "Surname:"
e2e_type "Jones"
e2e_wait_for "Surname:    Jones"
e2e_send C-z
e2e_wait_for "Stopped"
e2e_wait_gone "Surname:"
e2e_type "fg"
e2e_send Enter
e2e_wait_for "Surname:    Jones"
e2e_send F10
e2e_wait_gone "Surname:"
json_has_jones() { [[ $(<"$json") == *'"surname":"Jones"'* ]]; }
e2e_wait_until json_has_jones

# A form larger than the terminal: the message names the place tried, status 1. (The status goes
# to a file: the terminal's late answer to the backend's keyboard query can land in the shell's
# line.)
too_large() { # ARGS EXPECTED
    : >"$E2E_DIR/code"
    e2e_shell 40 10 tmux-256color
    e2e_shell_run "'$E2E_FORMTOOL' run '$card' $1 2>'$E2E_DIR/err'; echo \$? >'$E2E_DIR/code'"
    e2e_wait_until code_written
    [[ $(<"$E2E_DIR/code") == 1 ]] || e2e_fail "too large: status $(<"$E2E_DIR/code")"
    [[ $(<"$E2E_DIR/err") == *"the form of 46 x 10 does not fit $2 on a terminal of 40 x 10" ]] ||
        e2e_fail "too large: $(<"$E2E_DIR/err")"
}
code_written() { [[ -s $E2E_DIR/code ]]; }
too_large "" "centred across and down"
too_large "--col 2" "at column 2 and centred down"
too_large "--col 2 --row 1" "at column 2, row 1"

# A value the field may not hold, a name the form lacks, a protected field: errors, no screen.
"$E2E_FORMTOOL" run "$card" --set fee=600 >"$E2E_DIR/out" 2>"$E2E_DIR/err" </dev/null
(($? == 1)) || e2e_fail "--set fee=600 did not give status 1"
[[ $(<"$E2E_DIR/err") == "formtool: $card: --set fee=600: must be between 0.00 and 500.00" ]] ||
    e2e_fail "--set fee=600: $(<"$E2E_DIR/err")"
[[ ! -s $E2E_DIR/out ]] || e2e_fail "--set fee=600 printed $(<"$E2E_DIR/out")"
"$E2E_FORMTOOL" run "$card" --set born=31.02.15 2>"$E2E_DIR/err" </dev/null
[[ $(<"$E2E_DIR/err") == *"--set born=31.02.15: February 2015 has 28 days" ]] || e2e_fail "born: $(<"$E2E_DIR/err")"
# The status form is of the first version: its texts are code page 437's, and ø is none of them.
"$E2E_FORMTOOL" run "$E2E_FORMS_DIR/pulldown.CFO" --set message=Søren 2>"$E2E_DIR/err" </dev/null
[[ $(<"$E2E_DIR/err") == *"--set message=Søren: ø (U+00F8) is not a character of code page 437" ]] ||
    e2e_fail "Søren: $(<"$E2E_DIR/err")"
"$E2E_FORMTOOL" run "$card" --set note=$'ab\xe9cd' 2>"$E2E_DIR/err" </dev/null
[[ $(<"$E2E_DIR/err") == *'--set note=ab\xE9cd: not UTF-8: byte 3 is 0xE9' ]] ||
    e2e_fail "not UTF-8: $(<"$E2E_DIR/err")"
"$E2E_FORMTOOL" run "$card" --set note=$'a\tb' 2>"$E2E_DIR/err" </dev/null
[[ $(<"$E2E_DIR/err") == *'a tab (byte 2) cannot be typed into a field' ]] || e2e_fail "tab: $(<"$E2E_DIR/err")"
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
