#!/usr/bin/env bash
# The program with its status form on other terminals than tmux's own: with TERM=linux (eight
# colours, bright ones as bold, no alternate screen) and in the locale C (no UTF-8: frames from
# the terminal's line-drawing set, double lines as single ones). Bar, pull-down, a choice in the
# form, the help box, and the exit status of a normal run. Then pastes where the terminfo entry
# does not say the terminal brackets them (rxvt-unicode, screen, as tmux is often run): the
# program asks for bracketed paste all the same, tmux brackets them, and a paste's line break
# neither accepts the card nor opens a pull-down. Last, inside GNU screen with altscreen off
# (no alternate screen to give back), the program leaves the rows it used in the terminal's own
# colours.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_MEDOFFICE:-} ]] || e2e_fail "E2E_MEDOFFICE is not set"
[[ -n ${E2E_FORMTOOL:-} ]] || e2e_fail "E2E_FORMTOOL is not set"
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

paste_text() { # TEXT: pasted as tmux pastes, bracketed when the program asked for it
    e2e_tmux set-buffer -b e2e_paste -- "$1" || e2e_fail "set-buffer"
    e2e_tmux paste-buffer -p -d -b e2e_paste -t e2e || e2e_fail "paste-buffer"
}
in_note() { [[ $(e2e_tmux display -p -t e2e '#{cursor_x} #{cursor_y}') == "31 14" ]]; }
on_finance() { [[ $(e2e_cursor) == "18 1" ]]; }
for term in rxvt-unicode-256color screen-256color; do
    echo "---- pastes with TERM=$term"
    json=$E2E_DIR/values.json
    e2e_shell 80 25 "$term"
    e2e_shell_run "'$E2E_FORMTOOL' run '$E2E_FORMS_DIR/card.CFO' >'$json'"
    e2e_wait_for "Surname:"
    e2e_send Tab Tab Tab Tab Tab Tab
    e2e_wait_until in_note
    paste_text $'Pays cash\n'
    e2e_wait_for "Note:       Pays cash"
    e2e_has_status_line && e2e_fail "the paste's line break accepted the card"
    e2e_send F10
    e2e_shell_status 0
    [[ $(<"$json") == *'"note":"Pays cash"}' ]] || e2e_fail "the values: $(<"$json")"

    e2e_start 80 25 "$term" env FORMS="$E2E_FORMS_DIR" "$E2E_MEDOFFICE"
    e2e_wait_for "Menu:  0   Option:  0"
    paste_text $'ab\ncd'
    e2e_send Right
    e2e_wait_until on_finance
    [[ $E2E_SCREEN != *"╡ Records ╞"* && $E2E_SCREEN == *"Menu:  0   Option:  0"* ]] ||
        e2e_fail "the paste opened a pull-down or made a choice"
    e2e_send Escape
    e2e_expect_status 1
done

echo "---- GNU screen with altscreen off"
command -v screen >/dev/null || e2e_fail "GNU screen is not installed"
printf 'altscreen off\nstartup_message off\nmaptimeout 10\nautodetach off\n' >"$E2E_DIR/screenrc"
e2e_start 80 25 tmux-256color env PS1='$ ' screen -c "$E2E_DIR/screenrc" bash --norc --noprofile -i
e2e_wait_for '$'
e2e_shell_run "FORMS='$E2E_FORMS_DIR' '$E2E_MEDOFFICE'"
e2e_wait_for "Menu:  0   Option:  0"
e2e_send Escape
e2e_shell_status 1
painted=$(e2e_screen_sgr | grep -c $'\e\\[\\([0-9;]*;\\)\\?4[0-7]m')
((painted == 0)) || e2e_fail "$painted rows left in colours of the program's own: $(e2e_screen_sgr | cat -v)"
e2e_pass
