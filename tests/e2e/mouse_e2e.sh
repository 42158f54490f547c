#!/usr/bin/env bash
# The mouse in tmux, its reports sent as a terminal sends them (send-keys -H with the bytes of
# the SGR form): in the practice program a click on "Invoices" opens its pull-down and a click
# on "Print" reports 4 and 5, a click on the disabled "Delete" does nothing, a click outside a
# pull-down closes it back to the bar and the program runs on, a click on LOGOUT chooses it, a
# click in the help box closes it; in formtool run a click on another field with a refused fee
# keeps the cursor and shows the reason, a click moves to a field and to the column clicked, a
# double click opens the pick list, and the wheel over the form changes nothing.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_MEDOFFICE:-} ]] || e2e_fail "E2E_MEDOFFICE is not set"
[[ -n ${E2E_FORMTOOL:-} ]] || e2e_fail "E2E_FORMTOOL is not set"

# One report: the button byte, the 1-based column and row, M for a press (or a wheel step), m
# for a release.
report() {
    local bytes hex=() i
    bytes=$(printf '\033[<%d;%d;%d%s' "$1" "$2" "$3" "$4")
    for ((i = 0; i < ${#bytes}; i++)); do
        hex+=("$(printf '%02x' "'${bytes:i:1}")")
    done
    e2e_tmux send-keys -t e2e -H "${hex[@]}" || e2e_fail "send-keys -H ${hex[*]}"
}
click() { report 0 "$1" "$2" M && report 0 "$1" "$2" m; }
wheel_down() { report 65 "$1" "$2" M; }
wheel_up() { report 64 "$1" "$2" M; }
cursor_at() { # COL ROW, 0-based as tmux counts
    [[ $(e2e_tmux display -p -t e2e '#{cursor_x} #{cursor_y}') == "$1 $2" ]]
}

echo "---- the practice program"
e2e_start 80 25 tmux-256color env FORMS="$E2E_FORMS_DIR" "$E2E_MEDOFFICE"
e2e_wait_for "Menu:  0   Option:  0"
click 44 1 # Invoices, at columns 43 to 50
e2e_wait_for "╡ Invoices ╞"
click 46 6 # Delete, disabled: nothing
click 46 7 # Print
e2e_wait_for "Menu:  4   Option:  5"
click 60 20 # outside the pull-down, which the bar re-entered
e2e_wait_gone "╡ Invoices ╞"
e2e_wait_for "Menu:  4   Option:  5"
click 70 1 # LOGOUT
e2e_wait_for "No sub-menu available"
e2e_send F1
e2e_wait_for "Sorry, no help defined currently"
click 30 21 # inside the help box
e2e_wait_gone "Sorry, no help"
e2e_send Escape # on the bar: one Esc ends the program
e2e_expect_status 1

echo "---- formtool run"
# The card at the centre: its fields start at column 32, the surname on row 9, the insurance on
# 13, the fee on 14, the note on 15.
json=$E2E_DIR/values.json
e2e_shell 80 25 tmux-256color
e2e_shell_run "'$E2E_FORMTOOL' run '$E2E_FORMS_DIR/card.CFO' >'$json'"
e2e_wait_for "Surname:"
click 32 14
e2e_type "600"
click 33 9 # away from the refused fee
e2e_wait_for "must be between 0.00 and 500.00"
e2e_wait_until cursor_at 34 13 # still in the fee, after the typed 600
e2e_send BSpace BSpace BSpace
e2e_type "45.5"
click 35 15 # the note, at its fourth column
e2e_wait_gone "must be between"
e2e_wait_until cursor_at 34 14
e2e_type "Pays cash"
click 32 13 && click 32 13 # a double click: the insurance's pick list
e2e_wait_for "Self-payer"
e2e_send Down Enter
e2e_wait_for "Insurance:  Private"
for row in 9 11 12 13 14 15; do
    wheel_down 33 "$row"
    wheel_up 33 "$row"
done
e2e_send F10
e2e_shell_status 0
[[ $(<"$json") == '{"surname":"","first":"","born":null,"insured":true,"insurer":"Private","fee":45.5,"note":"   Pays cash"}' ]] ||
    e2e_fail "the values: $(<"$json")"
e2e_pass
