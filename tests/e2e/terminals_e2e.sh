#!/usr/bin/env bash
# The program with its status form on other terminals than tmux's own: with TERM=linux (eight
# colours, bright ones as bold, no alternate screen) and in the locale C (no UTF-8: frames from
# the terminal's line-drawing set, double lines as single ones). Bar, pull-down, a choice in the
# form, the help box, and the exit status of a normal run.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_MEDOFFICE:-} ]] || e2e_fail "E2E_MEDOFFICE is not set"
export LC_ALL=C.UTF-8

colours=16
expect_colour() { # TEXT ATTR WHAT
    local fg bg bold got
    read -r fg bg bold <<<"$(e2e_attr_sgr "$2" "$colours")"
    got=$(e2e_sgr_at "$1")
    [[ $got == "fg=$fg bg=$bg bold=$bold" ]] || e2e_fail "$3 shown as '$got', expected fg=$fg bg=$bg bold=$bold"
}
highlighted() { [[ $(e2e_sgr_at "$1") == "$(read -r f b o <<<"$(e2e_attr_sgr 0x4E "$colours")"; echo "fg=$f bg=$b bold=$o")" ]]; }

run() { # TERM COLOURS LOCALE TITLE-LEFT TITLE-RIGHT VERTICAL FRAME-AS-SENT
    echo "---- TERM=$1 LC_ALL=$3"
    colours=$2
    e2e_shell 80 25 "$1"
    e2e_shell_run "LC_ALL=$3 FORMS='$E2E_FORMS_DIR' '$E2E_MEDOFFICE'"
    e2e_wait_for "Records    Finance"
    e2e_wait_for_drawn "│ Menu:  0   Option:  0"
    expect_colour "      " 0x1F "the bar"
    expect_colour "Records" 0x4E "the highlighted title"
    expect_colour "Finance" 0x1E "a title"
    expect_colour "Menu:" 0x1F "a label of the form"

    e2e_send Enter
    e2e_wait_for_drawn "$4 Records $5"
    expect_colour "$7" 0x31 "the pull-down's frame"
    expect_colour " Staff " 0x5F "an item"
    e2e_send Down Enter
    e2e_wait_for_drawn "│ Menu$6 Patient     $6 2"
    e2e_send Escape
    # shellcheck disable=SC2034 # read by the test that eval runs below
    closed_title="Records $5"
    # shellcheck disable=SC2016 # eval expands the test afresh at each try
    e2e_wait_until eval '[[ $(e2e_drawn_of "$E2E_SCREEN_SGR") != *"$closed_title"* ]]'
    e2e_send F1
    e2e_wait_for "Sorry, no help defined currently"
    e2e_wait_for_drawn "$6 $(printf '%-32s' 'for option Records.') $6"
    expect_colour "Sorry, no help defined currently" 0x71 "the help text"
    e2e_send Enter
    e2e_wait_gone "Sorry"
    e2e_wait_until highlighted Records
    e2e_send Escape
    e2e_shell_status 1
    # Also where the terminal has no alternate screen: the program put the screen back.
    [[ $(e2e_screen) != *"LOGOUT"* && $(e2e_screen) != *"Menu:"* ]] || e2e_fail "bar or form left"
}

# Frame characters as drawn: the pull-down title's ends, the vertical of double frames; and the
# pull-down's top-left corner as the terminal is sent it (in the line-drawing set without UTF-8).
run linux 8 C.UTF-8 ╡ ╞ ║ ╔═╡
run tmux-256color 16 C ┤ ├ │ lqu
e2e_pass
