# shellcheck shell=bash
# Helpers for end-to-end tests: run a real program in a private tmux server, type keys, wait for
# screen states with a deadline, read its exit status. Source it from a tests/e2e/*_e2e.sh script
# (tests/e2e/CMakeLists.txt runs each of those as a ctest test with bash):
#
#     source "$(dirname "$0")/lib.sh"
#     e2e_start 80 25 tmux-256color "$E2E_TERMCHECK"
#     e2e_wait_for "termcheck"
#     e2e_send F1;  e2e_wait_for "0x3B00"
#     e2e_send Escape Escape;  e2e_expect_status 0
#
# Environment given by CMake: E2E_BUILD_DIR, E2E_SOURCE_DIR, and E2E_<TARGET> (upper case) with
# the path of each program built (E2E_TERMCHECK, ...); add targets to the list in CMakeLists.txt.
# E2E_TIMEOUT: seconds a wait may take before the test fails (default 10).
#
# Functions (each failure prints the screen and ends the script with status 1):
#   e2e_start COLS ROWS TERM CMD [ARGS...]  start a tmux server on a private socket with a
#                        window of COLS x ROWS whose TERM is TERM (a terminfo name), running CMD
#                        in the UTF-8 locale C.UTF-8 (run `env LC_ALL=C CMD` for another locale).
#                        A second e2e_start replaces the first program and its server; the
#                        server is killed when the script ends, on failure too.
#   e2e_send KEY...      tmux key names: F1, Up, Enter, Escape, C-c, BSpace, "a", ...
#   e2e_type TEXT        TEXT typed literally (UTF-8 characters included)
#   e2e_screen           print the screen as text, one line per row
#   e2e_screen_sgr       print the screen with its SGR colour sequences (capture-pane -e)
#   e2e_wait_for TEXT    wait until TEXT (a fixed string) is on the screen
#   e2e_wait_gone TEXT   wait until TEXT is no longer on the screen
#   e2e_wait_until FUNC [ARGS...]  wait until FUNC ARGS returns 0; FUNC sees the screen in
#                        $E2E_SCREEN (text) and $E2E_SCREEN_SGR (with colour sequences)
#   e2e_row N            print row N (1-based) of the screen
#   e2e_screen_drawn     print the screen as a terminal draws it: characters sent in the
#                        line-drawing set (between SO and SI) as their Unicode line characters
#   e2e_wait_for_drawn TEXT  wait until TEXT is on the screen as e2e_screen_drawn prints it
#   e2e_sgr_at TEXT      print "fg=F bg=B bold=0|1" for the first place where TEXT stands on the
#                        screen in one colour (no colour change inside it): F and B as SGR numbers (30-37, 90-97, 40-47) or
#                        "default"
#   e2e_video_at TEXT    print "bold=B dim=D ul=U rev=R" (each 0 or 1) for the first place where
#                        TEXT stands on the screen in one set of video attributes
#   e2e_cursor           print the terminal's cursor position as "COL ROW" (1-based)
#   e2e_pipe FILE        append every byte the pane's program writes from now on to FILE
#   e2e_shell COLS ROWS TERM  start an interactive bash (prompt "$ ") in the window instead of a
#                        program; the shell stays after the programs it runs, so their exit and
#                        the screen they give back can be looked at
#   e2e_shell_run CMD    type CMD (shell syntax) into that shell, after a line "shell line
#                        before" and followed by "echo status=$?"
#   e2e_shell_status N   wait until the shell shows "status=..." and fail unless it is N
#   e2e_cells            print one line per cell of the screen (both of a wide character's):
#                        "ROW COL FG BG BOLD", FG, BG and BOLD as e2e_sgr_at gives them (rows of
#                        the capture, blanks at row ends left out as capture-pane leaves them out)
#   e2e_columns_of CHAR  set REPLY to the columns CHAR takes on the terminal (2 for a wide one),
#                        as the locale's wc -L counts them
#   e2e_attr_sgr ATTR [COLOURS]  print "FG BG BOLD" as a terminal of COLOURS (16 or 8, default
#                        16) shows the PC attribute ATTR: bright foregrounds as 90-97, or bold
#   e2e_wait_exit        wait until the program ends; sets E2E_STATUS to its exit status
#   e2e_expect_status N  e2e_wait_exit, then fail unless the status is N
#   e2e_fail MESSAGE     fail with MESSAGE and the screen
#   e2e_pass             print "passed" (the script should end with it)
# Waits poll the screen every 20 ms until the deadline; no test needs a bare sleep.

set -uo pipefail
unset TMUX

E2E_TIMEOUT=${E2E_TIMEOUT:-10}
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX")
E2E_SOCKET_BASE="e2e_$(basename "$0" .sh)_$$"
E2E_SOCKET=${E2E_SOCKET_BASE}_0
E2E_STARTS=0
E2E_STATUS=
E2E_SCREEN=
E2E_SCREEN_SGR=

e2e_tmux() { tmux -L "$E2E_SOCKET" "$@"; }

e2e_cleanup() {
    e2e_tmux kill-server >/dev/null 2>&1
    rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

e2e_screen() { e2e_tmux capture-pane -p -t e2e 2>/dev/null; }
e2e_screen_sgr() { e2e_tmux capture-pane -p -e -t e2e 2>/dev/null; }

e2e_fail() {
    echo "FAILED: $*" >&2
    echo "---- screen ----" >&2
    e2e_screen | sed 's/^/|/' >&2
    echo "----------------" >&2
    exit 1
}

e2e_pass() { echo "passed: $(basename "$0")"; }

e2e_start() {
    (($# >= 4)) || e2e_fail "e2e_start COLS ROWS TERM CMD [ARGS...]"
    local cols=$1 rows=$2 term=$3
    shift 3
    command -v tmux >/dev/null || e2e_fail "tmux is not installed"
    [[ -x $1 ]] || command -v "$1" >/dev/null || e2e_fail "no program $1"
    {
        echo "set -g default-terminal '$term'"
        echo "set -g remain-on-exit on"
        echo "set -g status off"
        echo "set -g escape-time 0"
    } >"$E2E_DIR/tmux.conf"
    {
        echo '#!/bin/bash'
        printf '%q ' "$@"
        echo
        echo "echo \$? >'$E2E_DIR/status'"
    } >"$E2E_DIR/run.sh"
    rm -f "$E2E_DIR/status"
    # Each start has a server of its own: a new one on the old socket could meet the old one dying.
    e2e_tmux kill-server >/dev/null 2>&1
    E2E_STARTS=$((E2E_STARTS + 1))
    E2E_SOCKET=${E2E_SOCKET_BASE}_$E2E_STARTS
    LC_ALL=C.UTF-8 e2e_tmux -u -f "$E2E_DIR/tmux.conf" new-session -d -s e2e -x "$cols" \
        -y "$rows" "bash '$E2E_DIR/run.sh'" || e2e_fail "tmux did not start"
}

e2e_send() { e2e_tmux send-keys -t e2e "$@" || e2e_fail "send-keys $*"; }
e2e_cursor() {
    local x y
    read -r x y <<<"$(e2e_tmux display-message -p -t e2e '#{cursor_x} #{cursor_y}')"
    echo "$((x + 1)) $((y + 1))"
}
e2e_pipe() { e2e_tmux pipe-pane -t e2e -o "cat >>'$1'" || e2e_fail "pipe-pane $1"; }
e2e_type() { e2e_tmux send-keys -t e2e -l "$1" || e2e_fail "send-keys -l $1"; }

e2e_row() { e2e_screen | sed -n "${1}p"; }

# Seconds since the epoch with microseconds, as an integer of microseconds.
e2e_now_us() { local t=${EPOCHREALTIME/./}; echo "$t"; }

e2e_wait_until() {
    local deadline=$(($(e2e_now_us) + E2E_TIMEOUT * 1000000))
    while :; do
        E2E_SCREEN=$(e2e_screen)
        E2E_SCREEN_SGR=$(e2e_screen_sgr)
        "$@" && return 0
        (($(e2e_now_us) > deadline)) && e2e_fail "timed out waiting until: $*"
        sleep 0.02
    done
}

e2e_has_text() { [[ $E2E_SCREEN == *"$1"* ]]; }
e2e_lacks_text() { [[ $E2E_SCREEN != *"$1"* ]]; }
e2e_wait_for() { e2e_wait_until e2e_has_text "$1"; }
e2e_wait_gone() { e2e_wait_until e2e_lacks_text "$1"; }

# Applies the parameters of one SGR sequence ("1;33;44") to the caller's fg, bg and bold.
e2e_apply_sgr() {
    local p ps
    IFS=';' read -ra ps <<<"${1:-0}"
    for p in "${ps[@]}"; do
        case $p in
        0 | '') fg=default bg=default bold=0 dim=0 ul=0 rev=0 ;;
        1) bold=1 ;;
        2) dim=1 ;;
        22) bold=0 dim=0 ;;
        4) ul=1 ;;
        24) ul=0 ;;
        7) rev=1 ;;
        27) rev=0 ;;
        3[0-7] | 9[0-7]) fg=$p ;;
        39) fg=default ;;
        4[0-7]) bg=$p ;;
        49) bg=default ;;
        esac
    done
}

# Applies every SGR sequence of the screen before the first place of TEXT to the caller's fg, bg,
# bold, dim, ul and rev (the colour state runs on across rows: everything before the text
# counts). Status 1 when the screen does not show TEXT.
e2e_sgr_before() {
    local text=$1 screen prefix params
    local re=$'\e''\[([0-9;]*)m'
    screen=$(e2e_screen_sgr)
    [[ $screen == *"$text"* ]] || return 1
    prefix=${screen%%"$text"*}
    while [[ $prefix =~ $re ]]; do
        params=${BASH_REMATCH[1]}
        prefix=${prefix#*"${BASH_REMATCH[0]}"}
        e2e_apply_sgr "$params"
    done
}

e2e_sgr_at() {
    local fg=default bg=default bold=0 dim=0 ul=0 rev=0
    e2e_sgr_before "$1" || return 1
    echo "fg=$fg bg=$bg bold=$bold"
}

e2e_video_at() {
    local fg=default bg=default bold=0 dim=0 ul=0 rev=0
    e2e_sgr_before "$1" || return 1
    echo "bold=$bold dim=$dim ul=$ul rev=$rev"
}

# The VT100 line-drawing set: letter to the character a terminal draws for it.
declare -A E2E_ACS=(
    [q]=─ [x]=│ [l]=┌ [k]=┐ [m]=└ [j]=┘ [t]=├ [u]=┤ [w]=┬ [v]=┴ [n]=┼ [a]=▒ [h]=░ [f]=° [g]=±
    [y]=≤ [z]=≥ ['{']=π ['|']=≠ ['}']=£ ['~']=· ['`']=◆ [0]=█ ['+']=→ [',']=← ['-']=↑ ['.']=↓
)

# The drawn form of a capture taken with colour sequences.
e2e_drawn_of() {
    local s=$1 out='' c i acs=0
    # shellcheck disable=SC2001 # a regular expression, which ${s//...} cannot take
    s=$(sed $'s/\e\\[[0-9;]*m//g' <<<"$s")
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        case $c in
        $'\x0e') acs=1 ;;
        $'\x0f') acs=0 ;;
        *) if ((acs)) && [[ -n ${E2E_ACS[$c]+set} ]]; then out+=${E2E_ACS[$c]}; else out+=$c; fi ;;
        esac
    done
    printf '%s\n' "$out"
}
e2e_screen_drawn() { e2e_drawn_of "$(e2e_screen_sgr)"; }
e2e_has_drawn_text() { [[ $(e2e_drawn_of "$E2E_SCREEN_SGR") == *"$1"* ]]; }
e2e_wait_for_drawn() { e2e_wait_until e2e_has_drawn_text "$1"; }

e2e_exited() { [[ -s $E2E_DIR/status ]]; }

e2e_wait_exit() {
    e2e_wait_until e2e_exited
    E2E_STATUS=$(<"$E2E_DIR/status")
}

e2e_expect_status() {
    e2e_wait_exit
    [[ $E2E_STATUS == "$1" ]] || e2e_fail "exit status $E2E_STATUS, expected $1"
}

e2e_shell() {
    e2e_start "$1" "$2" "$3" env PS1='$ ' bash --norc --noprofile -i
    e2e_wait_for '$'
}

e2e_shell_run() {
    # The quotes keep the command line itself from reading "status=".
    e2e_type "echo shell line before; $1; echo st''atus=\$?"
    e2e_send Enter
}

e2e_shell_status() {
    local got
    e2e_wait_until e2e_has_status_line
    got=$(grep -o '^status=[0-9]*$' <<<"$E2E_SCREEN" | tail -1)
    [[ $got == "status=$1" ]] || e2e_fail "the shell shows $got, expected status=$1"
}
e2e_has_status_line() { grep -q '^status=[0-9]*$' <<<"$E2E_SCREEN"; }

declare -A E2E_WIDTH # character -> its columns, once counted
e2e_columns_of() {
    REPLY=1
    [[ $1 == [[:ascii:]] ]] && return
    [[ -n ${E2E_WIDTH[$1]:-} ]] || E2E_WIDTH[$1]=$(printf '%s' "$1" | wc -L)
    REPLY=${E2E_WIDTH[$1]}
}

e2e_cells() {
    local line fg=default bg=default bold=0 dim=0 ul=0 rev=0 row=0 col i c params
    local re=$'^\e''\[([0-9;]*)m'
    while IFS= read -r line; do
        row=$((row + 1))
        col=1
        while [[ -n $line ]]; do
            if [[ $line =~ $re ]]; then
                params=${BASH_REMATCH[1]}
                line=${line:${#BASH_REMATCH[0]}}
                e2e_apply_sgr "$params"
                continue
            fi
            e2e_columns_of "${line:0:1}"
            for ((i = 0; i < REPLY; i++)); do
                echo "$row $((col + i)) $fg $bg $bold"
            done
            line=${line:1}
            col=$((col + REPLY))
        done
    done <<<"$(e2e_screen_sgr)"
}

e2e_attr_sgr() {
    local attr=$(($1)) colours=${2:-16}
    local ansi=(0 4 2 6 1 5 3 7)
    local fg=$((attr & 15)) bg=$(((attr >> 4) & 7))
    if ((fg >= 8)); then
        if ((colours >= 16)); then echo "$((90 + ansi[fg - 8])) $((40 + ansi[bg])) 0"; else echo "$((30 + ansi[fg - 8])) $((40 + ansi[bg])) 1"; fi
    else
        echo "$((30 + ansi[fg])) $((40 + ansi[bg])) 0"
    fi
}
