#!/usr/bin/env bash
# The patient register in tmux on a database of 1,000,000 generated patients: the first screen,
# End, a surname found by its start without its accent, the patient on the card and back, an
# edit stored; then killed (SIGKILL, SIGHUP) in the middle of an edit and of a long write, it
# reopens with every committed patient and no part of another. Names of every script: Cyrillic
# typed ahead and found, 山田 over two cells a character with the rows in place, also scrolled, and
# a wide name typed on the card and cut at its column's edge in a narrower terminal.
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_MEDOFFICE_REGISTER:-} ]] || e2e_fail "E2E_MEDOFFICE_REGISTER is not set"
export LC_ALL=C.UTF-8
E2E_TIMEOUT=20
db=$E2E_DIR/patients.db
register=$E2E_MEDOFFICE_REGISTER

[[ $("$register" --generate 1000000 "$db") == "1000000 patients added, 1000000 in all" ]] ||
    e2e_fail "--generate did not fill the database"
[[ $(stat -c %a "$db") == 600 ]] || e2e_fail "the database is not the user's alone"

in_all() { "$register" --generate 0 "$db" | sed 's/.*, \([0-9]*\) in all/\1/'; }
open_register() {
    e2e_start 80 25 xterm-256color env FORMS="$E2E_FORMS_DIR" "$register" "$db"
    e2e_wait_for "Browse all"
}
# The highlighted row of the list: the row below the top bar drawn in black on grey.
highlighted() { e2e_screen_sgr | sed 1d | grep -F $'\e[30m\e[47m' | sed 's/\x1b\[[0-9;]*m//g' | head -1; }
highlight_starts() { [[ $(highlighted) == *"$1"* ]]; }
program_pid() { pgrep -P "$(e2e_tmux display-message -p -t e2e '#{pane_pid}')" | head -1; }

# Browse all: the first screen, sorted by surname with Å as A, the count in the frame.
open_register
e2e_send Enter
e2e_wait_for "1/1000000"
[[ $(e2e_row 4) == "│ Åberg "* ]] || e2e_fail "the first patient is not the first by surname"
e2e_send End
e2e_wait_for "1000000/1000000"
e2e_send Home
e2e_wait_for " 1/1000000"
# Type-ahead on the index: "mul" finds Müller.
e2e_type "mul"
e2e_wait_for "┤ mul ├"
e2e_wait_until highlight_starts "│ Müller "
chosen=$(highlighted)
first=$(awk '{print $3}' <<<"$chosen")
# The card shows that patient; Esc leaves it and the same row is highlighted.
e2e_send Enter
e2e_wait_for "Surname:    Müller"
[[ $E2E_SCREEN == *"First name: $first"* ]] || e2e_fail "the card shows another patient than $chosen"
e2e_send Tab Tab Tab Tab Tab Tab
e2e_type "seen by e2e"
e2e_send F10
e2e_wait_gone "Surname:"
e2e_wait_until highlight_starts "$(cut -c1-60 <<<"$chosen")"
e2e_send Escape
e2e_wait_for "Browse all"
e2e_send Escape
e2e_expect_status 0

# Reopened: the edit is there.
open_register
e2e_send Enter
e2e_wait_for "1/1000000"
e2e_type "mul"
e2e_wait_for "┤ mul ├"
e2e_send Enter
e2e_wait_for "seen by e2e"

# Killed in the middle of an edit: the patient added before is there, the one being typed is not.
e2e_send Escape
e2e_wait_gone "Surname:"
e2e_send Insert
e2e_wait_for "Surname:"
e2e_type "Committed"
e2e_send F10
e2e_wait_until highlight_starts "│ Committed"
for signal in KILL HUP; do
    e2e_send Insert
    e2e_wait_for "Surname:"
    e2e_type "Halfway$signal"
    e2e_send Tab
    e2e_type "Typed"
    kill -s "$signal" "$(program_pid)"
    e2e_wait_exit
    [[ $(in_all) == 1000001 ]] || e2e_fail "after SIG$signal: $(in_all) patients, not 1000001"
    open_register
    e2e_send Enter
    e2e_wait_for "1/1000001"
    e2e_type "committed"
    e2e_wait_until highlight_starts "│ Committed"
    e2e_send BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
    e2e_type "halfway"
    e2e_wait_for "┤ ha ├"
    [[ $(e2e_screen) != *"Halfway"* ]] || e2e_fail "a patient not accepted was stored"
done

# Killed in the middle of a long write: none of its patients, the database whole.
e2e_tmux kill-server
"$register" --generate 300000 "$db" >/dev/null &
writer=$!
sleep 1
kill -KILL "$writer"
wait "$writer" 2>/dev/null
[[ $(in_all) == 1000001 ]] || e2e_fail "a killed write left $(in_all) patients"

# Names of every script. Every row of the list is as wide as the terminal with its right frame
# line last: nothing shifted by a wide character, also after the terminal scrolled the rows.
rows_whole() { # ROWS COLS
    local line n=0
    while IFS= read -r line; do
        n=$((n + 1))
        ((n >= 2 && n < $1)) || continue
        [[ $(printf '%s' "$line" | wc -L) == "$2" && $line == *[│▲▼┐┘] ]] || return 1
    done <<<"$(e2e_screen)"
}
open_register
e2e_send Enter
e2e_wait_for "1/1000001"
e2e_type "иван"
e2e_wait_for "┤ иван ├"
e2e_wait_until highlight_starts "│ Иванов "
e2e_wait_until rows_whole 25 80
# A Latin prefix finds no Cyrillic name: "iv" beeps and is not taken.
e2e_send BSpace BSpace BSpace BSpace
e2e_type "ivan"
e2e_wait_for "┤ i ├"
e2e_wait_until highlight_starts "│ Ibáñez"
e2e_send BSpace
e2e_type "山"
e2e_wait_for "┤ 山 ├"
e2e_wait_until highlight_starts "│ 山田 "
e2e_wait_until rows_whole 25 80
e2e_send End
e2e_wait_for "1000001/1000001"
[[ $(highlighted) == "│ 高橋 "* ]] || e2e_fail "the last patient is not the last by surname"
for _ in {1..30}; do e2e_send Up; done
e2e_wait_for "999971/1000001"
e2e_wait_until rows_whole 25 80
e2e_send Escape
e2e_wait_for "Browse all"
# Find with a Cyrillic start.
e2e_send Down Enter
e2e_wait_for "Surname begins with"
e2e_type "Иван"
e2e_send Enter
e2e_wait_until highlight_starts "│ Иванов "
e2e_send Escape
e2e_wait_for "Browse all"
e2e_send Escape
e2e_expect_status 0

# At 48 columns the first name's column has 19: a patient typed with ten wide characters there
# shows nine and a blank, the frame in its place, and the card gives back all ten.
e2e_start 48 25 xterm-256color env FORMS="$E2E_FORMS_DIR" "$register" "$db"
e2e_wait_for "Browse all"
e2e_send Enter
e2e_wait_for "1/1000001"
e2e_send Insert
e2e_wait_for "Surname:"
e2e_type "山田"
e2e_send Tab
e2e_type "太郎花子健太美咲翔子"
e2e_send F10
e2e_wait_until highlight_starts "│ 山田 "
[[ $(highlighted) == *" 太郎花子健太美咲翔  │" ]] || e2e_fail "the wide name is not cut at its column"
e2e_wait_until rows_whole 25 48
e2e_send Enter
e2e_wait_for "First name: 太郎花子健太美咲翔子"
e2e_pass
