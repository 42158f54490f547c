#!/usr/bin/env bash
# The practice's program in tmux at 80 x 25 and at 80 x 24: the bar on row 1 in its colours,
# each pull-down below its title, "Delete" stepped over, Enter on LOGOUT keeping the program
# running, and Esc on the bar ending it with status 2 (no status form shown) and the shell's
# screen given back.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_MEDOFFICE:-} ]] || e2e_fail "E2E_MEDOFFICE is not set"
export LC_ALL=C.UTF-8

# capture-pane drops the blanks at the ends of rows.
bar="      Records    Finance    Load/Store    Invoices    Statistics    LOGOUT"
expect_sgr() { # TEXT EXPECTED WHAT
    local got
    got=$(e2e_sgr_at "$1")
    [[ $got == "$2" ]] || e2e_fail "$3 shown as '$got', expected '$2'"
}
# The column of the pull-down's top-left corner on row 2.
frame_col() {
    local row prefix
    row=$(e2e_row 2)
    [[ $row == *"╔"* ]] || return 1
    prefix=${row%%╔*}
    echo $((${#prefix} + 1))
}
expect_menu() { # TITLE COLUMN
    e2e_wait_for "╡ $1 ╞"
    local col
    col=$(frame_col) || e2e_fail "no frame on row 2 for $1"
    ((col == $2)) || e2e_fail "$1 opened at column $col, expected $2"
}
highlighted_is() { [[ $(e2e_sgr_at " $1 ") == "fg=97 bg=44 bold=0" ]]; }
title_highlighted() { [[ $(e2e_sgr_at "$1") == "fg=93 bg=41 bold=0" ]]; }

for rows in 25 24; do
    echo "---- 80 x $rows"
    # The program is started from an interactive shell that has written a line; the shell stays
    # in the pane, so that its screen after the program can be looked at and the status is
    # echoed by it.
    e2e_shell 80 "$rows" tmux-256color
    e2e_shell_run "$E2E_MEDOFFICE"
    e2e_wait_for "$bar"
    [[ $(e2e_row 1) == "$bar" ]] || e2e_fail "bar not on row 1"

    # 0x1F white on blue, 0x1E yellow on blue, 0x4E yellow on red (the highlighted first title).
    expect_sgr "      " "fg=97 bg=44 bold=0" "the bar row left of the titles"
    expect_sgr "Records" "fg=93 bg=41 bold=0" "the highlighted title"
    expect_sgr "Finance" "fg=93 bg=44 bold=0" "a title"
    expect_sgr "LOGOUT" "fg=93 bg=44 bold=0" "the last title"

    e2e_send Enter
    expect_menu Records 7
    expect_sgr "╔═╡" "fg=34 bg=46 bold=0" "the pull-down frame"
    expect_sgr " Patient " "fg=97 bg=44 bold=0" "the highlighted item"
    expect_sgr " Staff " "fg=97 bg=45 bold=0" "an item"
    e2e_send Right
    expect_menu Finance 18
    e2e_send Right
    expect_menu "Data Load" 29
    expect_sgr "Data Load" "fg=93 bg=46 bold=0" "the pull-down title"
    e2e_send Right
    expect_menu Invoices 43
    expect_sgr " Delete " "fg=37 bg=45 bold=0" "the disabled item"

    # The highlight steps over "Delete": Find, then Print, then back to Find; Delete never highlighted.
    e2e_send Down Down
    e2e_wait_until highlighted_is Find
    e2e_send Down
    e2e_wait_until highlighted_is Print
    expect_sgr " Delete " "fg=37 bg=45 bold=0" "Delete after Down"
    e2e_send Up
    e2e_wait_until highlighted_is Find
    e2e_send Right
    expect_menu Statistics 55

    # Esc closes the pull-down; Enter on LOGOUT is a choice and the program goes on.
    e2e_send Escape
    e2e_wait_gone "╡ Statistics ╞"
    e2e_send Right
    e2e_wait_until title_highlighted LOGOUT
    e2e_send Enter
    e2e_send Left
    e2e_wait_until title_highlighted Statistics
    [[ $(e2e_screen) != *"status="* ]] || e2e_fail "the program ended after Enter on LOGOUT"

    # Esc on the bar ends the program with status 2 and gives back the shell's screen.
    e2e_send Escape
    e2e_wait_for "status="
    screen_after=$(e2e_screen)
    grep -qx "status=2" <<<"$screen_after" || e2e_fail "exit status is not 2"
    grep -qx "shell line before" <<<"$screen_after" || e2e_fail "the shell's output is gone"
    [[ $(e2e_row 1) == "\$ echo shell line before;"* ]] || e2e_fail "the shell's command line is gone"
    [[ $screen_after != *"LOGOUT"* ]] || e2e_fail "the bar is still on the screen"
done
e2e_pass
