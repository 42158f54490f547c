#!/usr/bin/env bash
# termcheck in tmux at 80 x 25: the characters and colours it shows, the keys and mouse reports it
# reports, and the same chart in a locale without UTF-8, where boxes come from the terminal's
# line-drawing set.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_TERMCHECK:-} ]] || e2e_fail "E2E_TERMCHECK is not set"

e2e_start 80 25 tmux-256color "$E2E_TERMCHECK"
e2e_wait_for "Esc twice ends"

# Box drawing, the glyphs of 0x01 and 0x1B, as Unicode characters in their chart rows.
e2e_wait_for "0_   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼"
e2e_wait_for "1_ ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼"
e2e_wait_for "B_ ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐"
e2e_wait_for "C_ └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧"

# Cell bytes Esc [ 2 J are four glyphs; the screen was not cleared (title and chart still there).
e2e_wait_for "Esc [ 2 J as cells: ←[2J"
[[ $(e2e_row 1) == " termcheck: code page 437 characters"* ]] || e2e_fail "title row is gone"
[[ $(e2e_row 4) == "0_ "* ]] || e2e_fail "chart row 0_ is gone"

# 0x1F bright white on blue, 0x4E yellow on red: the terminal's bright colours (16 of them).
[[ $(e2e_sgr_at 1F) == "fg=97 bg=44 bold=0" ]] || e2e_fail "0x1F shown as $(e2e_sgr_at 1F)"
[[ $(e2e_sgr_at 4E) == "fg=93 bg=41 bold=0" ]] || e2e_fail "0x4E shown as $(e2e_sgr_at 4E)"
[[ $(e2e_sgr_at 07) == "fg=37 bg=40 bold=0" ]] || e2e_fail "0x07 shown as $(e2e_sgr_at 07)"

# Keys.
e2e_send F1
e2e_wait_for "Key: 0x3B00 F1"
e2e_send Up
e2e_wait_for "Key: 0x4800 Up"
e2e_send C-c
e2e_wait_for "Key: 0x2E03 Ctrl-C"
e2e_type "é"
e2e_wait_for "Key: 0x0082"
e2e_send Escape
e2e_wait_for "Key: 0x011B Esc"
e2e_send x
e2e_wait_for "Key: 0x2D78 'x'"
# Mouse reports as tmux sends them once tracking is on: an SGR press with Shift and Ctrl, the
# X10 form's raw bytes of a release at column 96 (the byte 0x80, no UTF-8).
e2e_tmux send-keys -t e2e -H 1b 5b 3c 32 30 3b 31 32 3b 35 4d || e2e_fail "send-keys -H"
e2e_wait_for "Mouse: press left Shift Ctrl at column 12, row 5"
e2e_wait_for "Key: 0xFE00 Mouse"
e2e_tmux send-keys -t e2e -H 1b 5b 4d 23 80 22 || e2e_fail "send-keys -H"
e2e_wait_for "Mouse: release left at column 96, row 2"
e2e_send Escape Escape
e2e_expect_status 0

# Without UTF-8: boxes from the line-drawing set (double lines as single ones), arrows and the
# block too where the terminal has them, accented letters as their plain letter.
e2e_start 80 25 tmux-256color env LC_ALL=C "$E2E_TERMCHECK"
e2e_wait_for_drawn "C_ └ ┴ ┬ ├ ─ ┼ ├ ├ └ ┌ ┴ ┬ ├ ─ ┼ ┴"
e2e_wait_for_drawn "D_ ┴ ┬ ┬ └ └ ┌ ┌ ┼ ┼ ┘ ┌ █ # # # #"
e2e_wait_for_drawn "8_ C u e a a a a c e e e i i i A A"
e2e_wait_for_drawn "Esc [ 2 J as cells: ←[2J"
e2e_send Escape Escape
e2e_expect_status 0
e2e_pass
