#!/usr/bin/env bash
# The status form of the real program in tmux, at 80 x 25 and at 80 x 24: Esc as the first key
# ends with status 1 and the shell's screen back; every choice shown below the bar (Records,
# Staff with the pull-down entered again at Staff, and Doctors, whose numbers stay when the
# pull-down over them goes; Invoices, Print; LOGOUT; Finance, Unpaid after
# LOGOUT); a form whose field names are in capitals, lacks "option" and whose "message" is too
# narrow; without a usable form file (missing, or not a form) the same menus with status 2; and
# the shipped form with a field of another type than the program writes.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_MEDOFFICE:-} && -n ${E2E_FORMTOOL:-} ]] || e2e_fail "E2E_MEDOFFICE or E2E_FORMTOOL is not set"
export LC_ALL=C.UTF-8

row_starts() { [[ $(sed -n "${1}p" <<<"$E2E_SCREEN") == "$2"* ]]; }
expect_row() { e2e_wait_until row_starts "$1" "$2"; }
item_highlighted() { [[ $(e2e_sgr_at " $1 ") == "fg=97 bg=44 bold=0" ]]; }
title_highlighted() { [[ $(e2e_sgr_at "$1") == "fg=93 bg=41 bold=0" ]]; }
# Runs the program from a shell in a pane of 80 x ROWS with FORMS=DIR.
start() { # ROWS DIR
    e2e_shell 80 "$1" tmux-256color
    e2e_shell_run "FORMS='$2' '$E2E_MEDOFFICE'"
    e2e_wait_for "Records    Finance"
}
expect_shell_back() {
    [[ $(e2e_row 1) == "\$ echo shell line before;"* ]] || e2e_fail "the shell's command line is gone"
    grep -qx "shell line before" <<<"$(e2e_screen)" || e2e_fail "the shell's output is gone"
    [[ $(e2e_screen) != *"Records"* && $(e2e_screen) != *"Menu:"* ]] || e2e_fail "bar or form left"
}

# A form with "MENU" in capitals, no "option" field, and a "message" of 10 characters that
# starts as "(none)": the message of LOGOUT does not fit and is not stored.
mkdir -p "$E2E_DIR/caps" "$E2E_DIR/bad"
cat >"$E2E_DIR/caps.toml" <<'FORM'
[form]
width = 30
height = 3
colour = "white on blue"
frame = "double"

[[field]]
name = "MENU"
type = "number"
col = 2
row = 1
width = 2

[[field]]
name = "message"
type = "text"
col = 5
row = 1
width = 10
value = "(none)"
FORM
"$E2E_FORMTOOL" compile "$E2E_DIR/caps.toml" -o "$E2E_DIR/caps/pulldown.CFO" || e2e_fail "compile"
echo "not a form file" >"$E2E_DIR/bad/pulldown.CFO"

for rows in 25 24; do
    echo "---- 80 x $rows"
    # Esc as the first key.
    start "$rows" "$E2E_FORMS_DIR"
    expect_row 3 "│ Menu:  0   Option:  0"
    e2e_send Escape
    e2e_shell_status 1
    expect_shell_back

    # A run of choices.
    start "$rows" "$E2E_FORMS_DIR"
    expect_row 2 "┌──────"
    expect_row 3 "│ Menu:  0   Option:  0"
    expect_row 4 "│ Message:                             │"
    expect_row 6 "└──────"
    e2e_send Enter
    e2e_wait_for "╡ Records ╞"
    e2e_send Down
    e2e_wait_until item_highlighted Staff
    e2e_send Enter
    # The Records pull-down covers the menu number; the option shows 2, and the pull-down stays
    # open with Staff highlighted: Down and Enter from there choose Doctors.
    expect_row 3 "│ Menu║ Patient     ║ 2 "
    e2e_wait_until item_highlighted Staff
    e2e_send Down Enter
    expect_row 3 "│ Menu║ Patient     ║ 3 "
    e2e_send Escape
    e2e_wait_gone "╡ Records ╞"
    # What was set under the pull-down is there once it has gone: the numbers of the last choice.
    expect_row 3 "│ Menu:  1   Option:  3"
    e2e_send Right Right Right Enter
    e2e_wait_for "╡ Invoices ╞"
    e2e_send Down Down Down
    e2e_wait_until item_highlighted Print
    e2e_send Enter
    expect_row 3 "│ Menu:  4   Option:  5"
    expect_row 4 "│ Message:                             │"
    e2e_send Escape
    e2e_wait_gone "╡ Invoices ╞"
    e2e_send Right Right
    e2e_wait_until title_highlighted LOGOUT
    e2e_send Enter
    expect_row 3 "│ Menu:  6   Option:  0"
    expect_row 4 "│ Message: No sub-menu available       │"
    e2e_send Left Left Left Left
    e2e_wait_until title_highlighted Finance
    e2e_send Enter
    e2e_wait_for "╡ Finance ╞"
    e2e_send Down Down Down
    e2e_wait_until item_highlighted Unpaid
    e2e_send Enter
    # The Finance pull-down covers columns 18 to 32; the message cells before it are blank again.
    expect_row 3 "│ Menu:  2   Opti║ Credits"
    expect_row 4 "│ Message:       ║ Debits"
    e2e_send Escape
    e2e_wait_gone "╡ Finance ╞"
    e2e_send Escape
    e2e_shell_status 1
    expect_shell_back

    # Field names in capitals, a missing field, a value the field refuses.
    start "$rows" "$E2E_DIR/caps"
    expect_row 3 "$(printf '║ %-27s║' ' 0 (none)')"
    e2e_send Right Right Right Right Right
    e2e_wait_until title_highlighted LOGOUT
    e2e_send Enter
    expect_row 3 "$(printf '║ %-27s║' ' 6 (none)')"
    e2e_send Left Left Enter
    e2e_wait_for "╡ Invoices ╞"
    e2e_send Down Down Down Enter
    expect_row 3 "$(printf '║ %-27s║' ' 4')"
    e2e_send Escape
    e2e_wait_gone "╡ Invoices ╞"
    e2e_send Escape
    e2e_shell_status 1

    # No usable form file: nothing below the bar, the menus as before, status 2.
    for dir in /nonexistent-forms-folder "$E2E_DIR/bad"; do
        start "$rows" "$dir"
        e2e_send Right Right Right Enter
        e2e_wait_for "╡ Invoices ╞"
        e2e_send Down Down Down Enter
        expect_row 2 "                                          ╔═╡ Invoices ╞═╗"
        expect_row 3 "                                          ║ New"
        [[ $(e2e_row 4) == "                                          ║ Browse all"* ]] ||
            e2e_fail "something shown below the bar with FORMS=$dir"
        e2e_send Escape
        e2e_wait_gone "╡ Invoices ╞"
        e2e_send Escape
        e2e_shell_status 2
    done
done

# The shipped form with one field of another type than the program writes ("menu" or "option" a
# text, "message" a number): that field counts as missing and keeps what it showed, the others
# report LOGOUT, and Esc ends with status 1.
while IFS='|' read -r field from to row3 row4; do
    echo "---- $field as a $to field"
    mkdir -p "$E2E_DIR/$field"
    sed "/name = \"$field\"/{n;s/type = \"$from\"/type = \"$to\"/;}" \
        "$E2E_SOURCE_DIR/app/forms/pulldown.toml" >"$E2E_DIR/$field.toml"
    grep -A1 "name = \"$field\"" "$E2E_DIR/$field.toml" | grep -q "type = \"$to\"" ||
        e2e_fail "the source's $field field did not become a $to field"
    "$E2E_FORMTOOL" compile "$E2E_DIR/$field.toml" -o "$E2E_DIR/$field/pulldown.CFO" ||
        e2e_fail "compile with $field a $to field"
    start 25 "$E2E_DIR/$field"
    e2e_send Left Enter
    expect_row 3 "$row3"
    expect_row 4 "$row4"
    e2e_send Escape
    e2e_shell_status 1
done <<'ROWS'
menu|number|text|│ Menu:      Option:  0|│ Message: No sub-menu available
option|number|text|│ Menu:  6   Option:    |│ Message: No sub-menu available
message|text|number|│ Menu:  6   Option:  0|│ Message:                          0  │
ROWS
e2e_pass
