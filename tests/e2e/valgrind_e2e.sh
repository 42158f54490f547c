#!/usr/bin/env bash
# The program's whole path under valgrind in tmux: start, a choice from a pull-down shown in the
# status form, a help box, the end by Esc on the bar. Any memory error or leak valgrind reports
# fails the test; without valgrind it is skipped (status 77).
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
command -v valgrind >/dev/null || { echo "skipped: valgrind is not installed"; exit 77; }
[[ -n ${E2E_MEDOFFICE:-} ]] || e2e_fail "E2E_MEDOFFICE is not set"
[[ -n ${E2E_FORMS_DIR:-} ]] || e2e_fail "E2E_FORMS_DIR is not set"
forms=$E2E_FORMS_DIR
[[ -f $forms/pulldown.CFO ]] || e2e_fail "no $forms/pulldown.CFO"
E2E_TIMEOUT=60
log=$E2E_DIR/valgrind.log

e2e_start 80 25 tmux-256color env FORMS="$forms" ESCDELAY=100 valgrind --error-exitcode=99 \
    --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
    --track-fds=no --log-file="$log" "$E2E_MEDOFFICE"
e2e_wait_for "LOGOUT"
e2e_wait_for "Menu:"
# Invoices, Print: the choice lands in the status form.
e2e_send Right Right Right Enter
e2e_wait_for "Print"
e2e_send Down Down Down Enter
e2e_wait_until e2e_has_text "Option:  5"
# F1 in the Invoices pull-down: its help box, ended by Enter.
e2e_send F1
e2e_wait_for "Sorry, no help defined currently"
e2e_send Enter
e2e_wait_gone "Sorry, no help defined currently"
# Back to the bar, F1 there, then the end.
e2e_send Escape
e2e_wait_gone "Print"
e2e_send F1
e2e_wait_for "Sorry, no help defined currently"
e2e_send Enter
e2e_wait_gone "Sorry, no help defined currently"
e2e_send Escape
e2e_wait_exit
grep -q "ERROR SUMMARY: 0 errors" "$log" || { cat "$log" >&2; e2e_fail "valgrind reported errors"; }
[[ $E2E_STATUS == 1 ]] || { cat "$log" >&2; e2e_fail "exit status $E2E_STATUS, expected 1"; }
grep "in use at exit\|total heap usage\|ERROR SUMMARY\|definitely lost\|indirectly lost\|All heap blocks" "$log"
e2e_pass
