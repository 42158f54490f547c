#!/bin/sh
# The status form of the real program in tmux at 80 x 25: every choice shown below the bar, the
# exit status of closing the form, the shell's screen given back; and without the form file the
# same menus with status 2.
# The program and the folder of the built forms come as E2E_MEDOFFICE and E2E_FORMS_DIR.
set -u
program=$E2E_MEDOFFICE
forms=$E2E_FORMS_DIR
export LC_ALL=C.UTF-8
socket=status_e2e_$$
failures=0

tm() { tmux -L "$socket" "$@"; }
cleanup() { tm kill-server 2>/dev/null; }
trap cleanup EXIT

# Waits up to 5 seconds until row $1 (1-based) of the pane starts with $2; prints the screen on
# failure.
expect_row() {
    row=$1
    want=$2
    what=$3
    tries=0
    while [ $tries -lt 100 ]; do
        got=$(tm capture-pane -p -t e2e | sed -n "${row}p")
        case $got in "$want"*) return 0 ;; esac
        tries=$((tries + 1))
        sleep 0.05
    done
    echo "FAIL: $what: row $row is '$got', expected it to start with '$want'"
    tm capture-pane -p -t e2e
    failures=$((failures + 1))
    return 1
}

# One key at a time, apart by more than the lone-Esc delay, so that Esc and the next key stay
# two keys.
keys() { for k in "$@"; do tm send-keys -t e2e "$k"; sleep 0.1; done; }

# Starts a shell in an 80 x 25 pane, marks its screen and runs the program with FORMS=$1.
start() {
    tm new-session -d -s e2e -x 80 -y 25 "env PS1='$ ' P='$program' F='$1' sh"
    tm send-keys -t e2e "clear; echo shell-screen-mark" Enter
    expect_row 1 "shell-screen-mark" "shell ready"
    tm send-keys -t e2e 'FORMS="$F" "$P"; echo status=$?' Enter
    expect_row 1 "      Records    Finance    Load/Store    Invoices" "menu bar shown"
}

stop() { tm kill-session -t e2e 2>/dev/null; }

# ---- With the shipped form -----------------------------------------------------------------
start "$forms"
expect_row 3 "│ Menu:  0   Option:  0" "empty form at column 1, row 2"
keys Right Right Right Enter Down Down Down Enter
expect_row 3 "│ Menu:  4   Option:  5" "Invoices, Print"
expect_row 4 "│ Message:                             │" "Invoices, Print: empty message"
keys Escape Right Right Enter
expect_row 3 "│ Menu:  6   Option:  0" "Enter on LOGOUT"
expect_row 4 "│ Message: No sub-menu available       │" "LOGOUT message"
keys Left Left Left Left Enter Down Down Down Enter
expect_row 3 "│ Menu:  2" "Finance, Unpaid"
# The Finance pull-down covers columns 18 to 32; the message cells before it are blank again.
expect_row 4 "│ Message:       ║ Debits" "Finance, Unpaid: message empty"
keys Escape Escape
expect_row 1 "shell-screen-mark" "shell's screen back"
expect_row 2 "$ FORMS=" "shell's screen back"
expect_row 3 "status=1" "exit status with the form shown"
stop

# ---- Without the form file -----------------------------------------------------------------
start "/nonexistent-forms-folder"
expect_row 3 "" "nothing below the bar"
keys Right Right Right Enter Down Down Down Enter
expect_row 2 "                                          ╔═╡ Invoices ╞═╗" "Invoices open"
expect_row 3 "                                          ║ New" "no form under the bar"
keys Escape Right Right Enter Escape
expect_row 3 "status=2" "exit status without the form"
stop

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all status form checks passed"
