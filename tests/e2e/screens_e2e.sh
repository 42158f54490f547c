#!/usr/bin/env bash
# The pictures of docs/screens/screens.txt against the real program (or formtool run for the
# pictures of a form, medoffice-register for those of the register) in tmux at 80 x 25: for each key script, the screenshot tool's text is the
# screen that tmux shows, and every background rectangle, text and box line of its SVG has the
# colours that tmux shows in those cells.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[[ -n ${E2E_MEDOFFICE:-} && -n ${E2E_SCREENSHOT:-} && -n ${E2E_FORMTOOL:-} &&
    -n ${E2E_MEDOFFICE_REGISTER:-} ]] ||
    e2e_fail "E2E_MEDOFFICE, E2E_SCREENSHOT, E2E_FORMTOOL or E2E_MEDOFFICE_REGISTER is not set"
export LC_ALL=C.UTF-8 FORMS=$E2E_FORMS_DIR

palette=(000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa
    555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff)
pc_of() { # "#rrggbb": its PC colour number
    local i
    for i in "${!palette[@]}"; do [[ ${palette[i]} == "${1#\#}" ]] && { echo "$i"; return; }; done
    e2e_fail "colour $1 is not in the PC palette"
}

declare -A shown # "ROW COL" -> "FG BG BOLD" as tmux shows it
checked=0
expect_cell() { # ROW COL WHAT FG|- BG|- (SGR numbers; - for not compared)
    local got=${shown["$1 $2"]:-} fg bg bold
    [[ -n $got ]] || return 0 # a blank that capture-pane left out at the end of the row
    read -r fg bg bold <<<"$got"
    if [[ $4 != - && $4 != "$fg" ]] || [[ $5 != - && $5 != "$bg" ]]; then
        e2e_fail "$name: $3 at column $2, row $1: tmux shows fg=$fg bg=$bg, the picture ${4}/${5}"
    fi
    checked=$((checked + 1))
}
fg_sgr() { local s; s=$(e2e_attr_sgr $(($1))); echo "${s%% *}"; }
bg_sgr() { local s; s=$(e2e_attr_sgr $(($1 << 4))); s=${s#* }; echo "${s% *}"; }

rect_re='^<rect x="([0-9]+)" y="([0-9]+)" width="([0-9]+)" height="18" fill="(#[0-9a-f]+)"/>$'
text_re='^<text x="([0-9]+)" y="([0-9]+)" fill="(#[0-9a-f]+)" textLength="([0-9]+)"[^>]*>(.*)</text>$'
path_re='^<path stroke="(#[0-9a-f]+)" fill="none" d="(.*)"/>$'
move_re='^M([0-9.]+) ([0-9.]+)[HV][0-9.]+(.*)$'

screen_drawn() { [[ -n ${E2E_SCREEN//[[:space:]]/} ]]; }
while read -r name keys; do
    [[ -z $name || $name == \#* ]] && continue
    form="" patients=""
    if [[ $keys == "--form "* ]]; then
        read -r _ form keys <<<"$keys"
    elif [[ $keys == "--register "* ]]; then
        read -r _ patients keys <<<"$keys"
    fi
    # shellcheck disable=SC2086 # the keys are words
    "$E2E_SCREENSHOT" --svg "$E2E_DIR/$name.svg" --text "$E2E_DIR/$name.txt" ${form:+--form "$form"} \
        ${patients:+--register "$patients"} $keys || e2e_fail "screenshot $name failed"
    if [[ -n $patients ]]; then
        rm -rf "$E2E_DIR/register" && mkdir "$E2E_DIR/register"
        "$E2E_MEDOFFICE_REGISTER" --generate "$patients" "$E2E_DIR/register/register.db" >/dev/null ||
            e2e_fail "$name: the register's database"
        e2e_start 80 25 tmux-256color env -C "$E2E_DIR/register" "$E2E_MEDOFFICE_REGISTER" register.db
        e2e_wait_for "Browse all"
    elif [[ -n $form ]]; then
        e2e_start 80 25 tmux-256color "$E2E_FORMTOOL" run "$E2E_FORMS_DIR/$form.CFO"
        e2e_wait_until screen_drawn
    else
        e2e_start 80 25 tmux-256color "$E2E_MEDOFFICE"
        e2e_wait_for "Records    Finance"
    fi
    # shellcheck disable=SC2086 # the keys are words
    [[ -z $keys ]] || e2e_send $keys
    picture=$(<"$E2E_DIR/$name.txt")
    same_text() { [[ $E2E_SCREEN == "$picture" ]]; }
    e2e_wait_until same_text

    shown=()
    while read -r row col fg bg bold; do shown["$row $col"]="$fg $bg $bold"; done < <(e2e_cells)
    checked=0
    while IFS= read -r line; do
        if [[ $line =~ $rect_re ]]; then
            row=$((BASH_REMATCH[2] / 18 + 1))
            bg=$(bg_sgr "$(pc_of "${BASH_REMATCH[4]}")")
            for ((col = BASH_REMATCH[1] / 9 + 1; col <= (BASH_REMATCH[1] + BASH_REMATCH[3]) / 9; col++)); do
                expect_cell "$row" "$col" background - "$bg"
            done
        elif [[ $line =~ $text_re ]]; then
            row=$(((BASH_REMATCH[2] - 14) / 18 + 1))
            first=$((BASH_REMATCH[1] / 9 + 1))
            fg=$(fg_sgr "$(pc_of "${BASH_REMATCH[3]}")")
            text=${BASH_REMATCH[5]//&lt;/<}
            text=${text//&gt;/>}
            text=${text//&amp;/&}
            screen_row=$(sed -n "${row}p" <<<"$picture")
            at_column=() # the picture's row: the character that starts in each column
            col=1
            for ((k = 0; k < ${#screen_row}; k++)); do
                c=${screen_row:k:1}
                at_column[col]=$c
                e2e_columns_of "$c"
                col=$((col + REPLY))
            done
            col=$first
            for ((k = 0; k < ${#text}; k++)); do
                c=${text:k:1}
                if [[ $c != " " ]]; then
                    [[ ${at_column[col]:-} == "$c" ]] ||
                        e2e_fail "$name: the picture has '$c' at column $col, row $row"
                    expect_cell "$row" "$col" text "$fg" -
                fi
                e2e_columns_of "$c"
                col=$((col + REPLY))
            done
            (((col - first) * 9 == BASH_REMATCH[4])) || e2e_fail "$name: text length of '$text'"
        elif [[ $line =~ $path_re ]]; then
            fg=$(fg_sgr "$(pc_of "${BASH_REMATCH[1]}")")
            d=${BASH_REMATCH[2]}
            while [[ $d =~ $move_re ]]; do
                x=${BASH_REMATCH[1]%.*}
                y=${BASH_REMATCH[2]%.*}
                d=${BASH_REMATCH[3]}
                expect_cell $((y / 18 + 1)) $((x / 9 + 1)) "box line" "$fg" -
            done
        fi
    done <"$E2E_DIR/$name.svg"
    ((checked >= 80)) || e2e_fail "$name: only $checked cells compared"
    echo "$name: same text, $checked colour checks"
done <"$E2E_SOURCE_DIR/docs/screens/screens.txt"
e2e_pass
