#!/usr/bin/env bash
# medoffice in tmux at 80 x 25 and 80 x 24: F1 on every bar title and on "Print" in the Invoices
# menu shows the help box in its place and frame, Enter puts the screen back exactly, F1 in the
# other four menus only rings the bell; and on a screen of 22 rows F1 shows nothing, each time.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_MEDOFFICE:-} ]] || e2e_fail "E2E_MEDOFFICE is not set"
export LC_ALL=C.UTF-8 # substrings of rows count characters

BELLS="$E2E_DIR/bells"
: >"$BELLS"
count_bells() { wc -l <"$BELLS"; }
start_program() {
    e2e_start 80 "$1" tmux-256color "$E2E_MEDOFFICE"
    e2e_tmux set -g monitor-bell on
    e2e_tmux set-hook -g alert-bell "run-shell 'echo bell >>$BELLS'"
    e2e_wait_for "Records    Finance"
}

# Text of ROW from column COL, WIDTH characters.
cols_of() { local row; row=$(e2e_row "$1"); printf '%s' "${row:$(($2 - 1)):$3}"; }
# The bar's highlight is yellow on red, a pull-down's white on blue.
highlighted() { [[ $(e2e_sgr_at "$1") == "fg=93 bg=41 bold=0" ]]; }
item_highlighted() { [[ $(e2e_sgr_at "$1") == "fg=97 bg=44 bold=0" ]]; }
same_screen() { [[ $E2E_SCREEN_SGR == "$1" ]]; }
rule() { local s=; for ((i = 0; i < 34; i++)); do s+=$1; done; printf '%s' "$s"; }

# Expects the two-line help box at column COL, rows 20-23, with frame characters TL TR BL BR H V.
expect_box() {
    local col=$1 second=$2 tl=$3 tr=$4 bl=$5 br=$6 h=$7 v=$8
    local line2
    line2=$(printf '%-32s' "$second")
    [[ $(cols_of 20 "$col" 36) == "$tl$(rule "$h")$tr" ]] || e2e_fail "top frame line"
    [[ $(cols_of 21 "$col" 36) == "$v Sorry, no help defined currently $v" ]] || e2e_fail "line 1"
    [[ $(cols_of 22 "$col" 36) == "$v $line2 $v" ]] || e2e_fail "line 2"
    [[ $(cols_of 23 "$col" 36) == "$bl$(rule "$h")$br" ]] || e2e_fail "bottom frame line"
    [[ $(cols_of 24 1 80) != *"$h"* ]] || e2e_fail "the box reaches row 24"
}

titles=(Records Finance Load/Store Invoices Statistics LOGOUT)
for rows in 25 24; do
    echo "---- 80 x $rows"
    : >"$BELLS"
    start_program "$rows"

    # F1 on every bar title: the double frame at columns 23-58 names the title; Enter puts the
    # screen back.
    for ((i = 0; i < ${#titles[@]}; i++)); do
        ((i == 0)) || e2e_send Right
        e2e_wait_until highlighted "${titles[i]}"
        before=$(e2e_screen_sgr)
        e2e_send F1
        e2e_wait_for "for option ${titles[i]}."
        expect_box 23 "for option ${titles[i]}." ╔ ╗ ╚ ╝ ═ ║
        e2e_send Enter
        e2e_wait_until same_screen "$before"
    done

    # F1 on "Print" in the Invoices menu: single frame at columns 25-60.
    e2e_send Left Left Enter
    e2e_wait_for "Browse all"
    e2e_send Down Down Down
    e2e_wait_until item_highlighted "Print"
    before=$(e2e_screen_sgr)
    e2e_send F1
    e2e_wait_for "for option 5."
    expect_box 25 "for option 5." ┌ ┐ └ ┘ ─ │
    e2e_send Enter
    e2e_wait_until same_screen "$before"

    # F1 in the other four menus: the bell and nothing else, each time.
    e2e_send Escape
    e2e_wait_gone "Browse all"
    e2e_send Left Left Left Enter
    bells=0
    for menu in Records Finance "Data Load" Invoices Statistics; do
        e2e_wait_for "╡ $menu ╞"
        if [[ $menu != Invoices ]]; then
            before=$(e2e_screen_sgr)
            e2e_send F1
            bells=$((bells + 1))
            # shellcheck disable=SC2016 # eval expands the test afresh at each try
            e2e_wait_until eval '(($(count_bells) == bells))'
            e2e_send Down
            # shellcheck disable=SC2016 # eval expands the test afresh at each try
            e2e_wait_until eval '[[ $E2E_SCREEN_SGR != "$before" ]]'
            [[ $E2E_SCREEN != *"Sorry"* ]] || e2e_fail "F1 in $menu showed a box"
        fi
        [[ $menu == Statistics ]] || e2e_send Right
    done
    e2e_send Escape
    e2e_wait_gone "╡ Statistics ╞"
    e2e_send Escape
    e2e_expect_status 2
done

# 22 rows: the box does not fit. Had one been shown, it would still wait for Enter and the
# following Right would not move the highlight.
: >"$BELLS"
start_program 22
e2e_send F1 Right
e2e_wait_until highlighted "Finance"
[[ $E2E_SCREEN != *"Sorry"* ]] || e2e_fail "a box was shown on 22 rows"
e2e_send F1 Left
e2e_wait_until highlighted "Records"
[[ $E2E_SCREEN != *"Sorry"* ]] || e2e_fail "a later F1 showed a box on 22 rows"
(($(count_bells) == 0)) || e2e_fail "F1 on the bar rang the bell"
e2e_send Escape
e2e_expect_status 2
e2e_pass
