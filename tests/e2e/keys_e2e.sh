#!/usr/bin/env bash
# Keys and terminals that never destroy work, in tmux: Alt keys and a bracketed paste change
# nothing in the menus; the hidden cursor rests on the highlight; a paste into the line editor is
# one line and leaves the edit open; TERM=vt100 writes no delay markers; on vt220 the highlights
# are video attributes of their own; a window made too small shows the size it needs and takes
# no key, and the screen comes back as it was.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_MEDOFFICE:-} ]] || e2e_fail "E2E_MEDOFFICE is not set"
[[ -n ${E2E_LINE_EDIT_PROGRAM:-} ]] || e2e_fail "E2E_LINE_EDIT_PROGRAM is not set"
export LC_ALL=C.UTF-8

bar="Records    Finance    Load/Store"
expect_cursor() { # COL ROW WHAT
    local got
    got=$(e2e_cursor)
    [[ $got == "$1 $2" ]] || e2e_fail "the cursor is at $got, expected $1 $2 ($3)"
}
paste_text() { # TEXT: a bracketed paste, as the terminal sends one when the program asked for it
    e2e_tmux set-buffer -b e2e_paste -- "$1" || e2e_fail "set-buffer"
    e2e_tmux paste-buffer -p -d -b e2e_paste -t e2e || e2e_fail "paste-buffer"
}
bells() { tr -cd '\a' <"$1" | wc -c; }

echo "---- Alt keys, a paste and the cursor in the menus"
e2e_start 80 25 tmux-256color env FORMS="$E2E_FORMS_DIR" "$E2E_MEDOFFICE"
e2e_wait_for "$bar"
e2e_wait_for "Menu:"
expect_cursor 7 1 "on the highlighted title"
e2e_send M-r
e2e_send Right
expect_title_moved() { [[ $(e2e_cursor) == "18 1" ]]; }
e2e_wait_until expect_title_moved
e2e_send Left
e2e_send Enter
e2e_wait_for "╡ Records ╞"
expect_cursor 9 3 "on the P of Patient"
e2e_send M-x
e2e_send Down
on_staff() { [[ $(e2e_cursor) == "9 4" ]]; }
e2e_wait_until on_staff
row4=$(e2e_row 4)
[[ ${row4:8:5} == "Staff" ]] || e2e_fail "the cursor is not on the S of Staff: row 4 is '$row4'"
e2e_wait_for "╡ Records ╞" # Alt+X closed nothing
e2e_send Escape
e2e_wait_gone "╡ Records ╞"
paste_text $'Staff\nPatient\n'
e2e_send Right
# shellcheck disable=SC2016 # eval expands the test afresh at each try
e2e_wait_until eval '[[ $(e2e_cursor) == "18 1" ]]'
[[ $E2E_SCREEN != *"╡ Records ╞"* && $E2E_SCREEN != *"╡ Finance ╞"* ]] ||
    e2e_fail "the paste opened a pull-down"
[[ $E2E_SCREEN == *"Menu:  0   Option:  0"* ]] || e2e_fail "the paste made a choice"
e2e_send Enter
e2e_wait_for "╡ Finance ╞"
e2e_send Escape
e2e_wait_gone "╡ Finance ╞"
e2e_send Escape
e2e_expect_status 1

echo "---- A paste of two lines into the line editor"
e2e_shell 80 25 tmux-256color
e2e_shell_run "'$E2E_LINE_EDIT_PROGRAM'"
e2e_wait_for "Name:"
e2e_type "Hans Mueller"
e2e_send M-b
e2e_wait_for "Name: Hans Mueller"
paste_text $' Jr.\nBerlin'
e2e_wait_for "Name: Hans Mueller Jr. Berlin"
e2e_type "!"
e2e_wait_for "Name: Hans Mueller Jr. Berlin!"
e2e_send Enter
e2e_shell_status 0
[[ $E2E_SCREEN == *"edited:Hans Mueller Jr. Berlin!"* ]] || e2e_fail "not the text typed and pasted"

echo "---- TERM=vt100 in the C locale: no delay markers"
out=$E2E_DIR/vt100.out
e2e_shell 80 25 vt100
e2e_pipe "$out"
e2e_shell_run "LC_ALL=C TERM=vt100 FORMS='$E2E_FORMS_DIR' '$E2E_MEDOFFICE'"
e2e_wait_for "$bar"
e2e_send Enter
e2e_wait_for "Patient"
e2e_send Down F1
e2e_send Escape
e2e_wait_gone "Patient"
e2e_send Escape
e2e_shell_status 1
[[ -s $out ]] || e2e_fail "nothing of the program's output was seen"
if grep -q '\$<' "$out"; then e2e_fail "a delay marker reached the terminal"; fi

echo "---- TERM=vt220: highlights in video attributes"
e2e_start 80 25 vt220 env FORMS="$E2E_FORMS_DIR" "$E2E_MEDOFFICE"
e2e_wait_for "$bar"
e2e_wait_for "Menu:"
title=$(e2e_video_at "Records")
other=$(e2e_video_at "Finance")
[[ $title != "$other" ]] || e2e_fail "the highlighted title looks like the others: $title"
e2e_send Enter Down
e2e_wait_until on_staff
item=$(e2e_video_at " Patient ")
highlighted=$(e2e_video_at " Staff ")
[[ $item != "$highlighted" ]] || e2e_fail "the highlighted item looks like the others: $item"
e2e_send Escape
# shellcheck disable=SC2016 # eval expands the test afresh at each try
e2e_wait_until eval '[[ $(e2e_cursor) == "7 1" ]]'
e2e_send Escape
e2e_expect_status 1

echo "---- Resized to 60 x 20 and back to 80 x 25"
out=$E2E_DIR/resize.out
e2e_start 80 25 tmux-256color env FORMS="$E2E_FORMS_DIR" "$E2E_MEDOFFICE"
e2e_wait_for "Menu:"
e2e_pipe "$out"
e2e_send Enter Down
e2e_wait_until on_staff
before=$(e2e_screen_sgr)
e2e_tmux resize-window -t e2e -x 60 -y 20
e2e_wait_for "The screen needs 80 x 25."
e2e_wait_for "This window is 60 x 20."
# Each key beeps; keys that arrive together share one beep.
e2e_send F1
one_bell() { (($(bells "$out") >= 1)); }
e2e_wait_until one_bell
e2e_send Enter
two_bells() { (($(bells "$out") >= 2)); }
e2e_wait_until two_bells
e2e_tmux resize-window -t e2e -x 80 -y 25
e2e_wait_for "$bar"
[[ $(e2e_screen_sgr) == "$before" ]] || e2e_fail "the screen did not come back as it was"
[[ $(bells "$out") == 2 ]] || e2e_fail "$(bells "$out") beeps for two keys"
e2e_send Enter
e2e_wait_for "║ Patient     ║ 2 " # item 2, Staff, in the status form
e2e_send Escape
e2e_wait_gone "╡ Records ╞"
e2e_send Escape
e2e_expect_status 1
e2e_pass
