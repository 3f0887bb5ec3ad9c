#!/usr/bin/env bash
# End to end: the shell under five terminal types (xterm-256color, tmux-256color, screen and
# linux with eight colours, vt100 with none), each in a UTF-8 locale and under LANG=C, in
# tmux at 80 x 25. Each run shows the main screen with a tagged file and the bar, a delete
# confirmation and the resize to 60 x 20 and back, and leaves with Alt-X. Every screen must
# show what the run on xterm-256color in UTF-8 shows, as far as the terminal can: no stray
# control or escape text, box pieces as line characters (UTF-8) or from the line-drawing
# set, the colours mapped (bright as bold on eight colours; bold and reverse video without
# colours, so the bar stays visible), the enlarge request and the same screen again after
# it, and a clean terminal after exit. What the program sends must hold only escape
# sequences of the terminal's terminfo entry, and no UTF-8 under LANG=C.
# Usage: test_terminals.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" screen_cells
cells="$build/screen_cells"

copy_shell "$work/bin"
printf '/bin/true --quiet\r\n' >"$work/bin/QUORVEL.CFG"
mkdir -p "$work/d/SUB"
for i in 1 2 3; do printf 'x' >"$work/d/SONG$i.MOD"; done

# The expanded string capabilities of a terminal's entry (not the keys it sends), one a line
# in hex, each parameter 1.
expand_capabilities() {
    local term=$1 name value count params
    infocmp -1 "$term" | sed -n 's/^\t\([a-zA-Z0-9_]*\)=\(.*\),$/\1 \2/p' |
        while read -r name value; do
            [[ $name == k* ]] && continue
            count=$(grep -o '%p[1-9]' <<<"$value" | tr -d '%p' | sort -n | tail -1 || true)
            mapfile -t params < <(yes 1 | head -n "${count:-0}")
            tput -T"$term" "$name" "${params[@]}" 2>/dev/null | od -An -tx1 | tr -d ' \n'
            echo
        done
    # The modes a program may leave on that terminfo has no string for, put back after every
    # run and at exit on every terminal: origin mode, mouse reporting, bracketed paste, G0.
    printf '\e[?6l\n\e[?1000l\n\e(B\n' | while read -r sequence; do
        printf '%s' "$sequence" | od -An -tx1 | tr -d ' \n'
        echo
    done
    # The one mode beyond terminfo, on xterm only: its Meta key mode saved, set and restored.
    if [[ $term == xterm* ]]; then
        printf '\e[?1036s\e[?1036h\e[?1036r' | od -An -tx1 | tr -d ' \n'
        echo
    fi
}

# No control character, escape remnant or replacement character in the screen's text.
screen_is_clean() {
    local text
    text=$(screen)
    ! LC_ALL=C grep -q $'[\x01-\x1f\x7f]' <<<"$text" &&
        ! grep -qF -e '�' -e '[?' -e '$<' <<<"$text"
}

capture_to() { tmux -L "$socket" capture-pane -p -e -N -t "$session" >"$1"; }
same_as() {  # KIND REF: the screen shows what REF shows, as a terminal of KIND can
    capture_to "$work/now"
    "$cells" same "$1" "$2" "$work/now" >"$work/why" || return 1
}
colours_now_are() { [ "$(colours)" = "$1" ]; }
# Presses a key and waits for its effect, as the shell drops a key typed while it works.
press() {
    local before
    before=$(colours)
    keys "$1"
    wait_for "the effect of $1" colours_changed_from "$before"
}

# The shell's cursor is off: hidden, or in the bottom right corner where the terminal cannot
# hide it.
cursor_out_of_the_way() {
    local where
    where=$(tmux -L "$socket" display -p -t "$session" '#{cursor_flag} #{cursor_x},#{cursor_y}')
    echo "cursor shown, column, row (0-based): $where" >"$work/why"
    [[ $where == "0 "* || $where == "1 79,24" ]]
}
bar_on_row_9() { colours | sed -n 9p | grep -qF $'\e[46m SONG2.MOD'; }
dialog_drawn() { row 14 | grep -qF '╚═'; }

enlarge='Please enlarge the terminal to at least 80 columns and 25
rows.'
only_the_enlarge_request() { [ "$(screen)" = "$enlarge" ]; }

# After the shell: nothing on the terminal but the run's marker lines (the first is gone
# where the terminal has no alternate screen and the shell clears its own away).
only_marker_lines() {
    ! screen | grep -q -v -x -e before-the-shell -e after-the-shell -e ' *'
}

fail_details() { echo "--- why: $(cat "$work/why" 2>/dev/null)"; }

# The reference run's colours, pinned cell by cell: column, row, ANSI foreground and
# background as xterm numbers them (DOS 1 is blue, ANSI 4), and what the cell is.
pinned_pens='1 1 15/0 the frame, white on black
4 2 0/6 the help hint, black on cyan
29 2 11/1 the title, yellow on red
2 6 12/0 the panel box, light blue
4 8 15/0 a slot, white on black
4 9 15/6 the bar, white on cyan
28 23 7/1 the configuration number, light grey on red
5 24 11/0 the configuration line, yellow on black'

check_reference() {
    local x y pen what
    row_is 1 "╔══════════════════════════╦═══════════════════════╦═══════════════════════════╗" ||
        fail "row 1 is not the top frame"
    while read -r x y pen what; do
        [ "$("$cells" pen "$work/ref.main" "$x" "$y")" = "$pen/0/0" ] ||
            fail "$what: pen $("$cells" pen "$work/ref.main" "$x" "$y") at ($x, $y)"
    done <<<"$pinned_pens"
}

declare -A capabilities_of
run_terminal() {  # TERM LOCALE
    local term=$1 locale=$2 colours kind=utf8 before wire
    [ "$locale" = C ] && kind=c
    colours=$(tput -T"$term" colors)
    if ((colours >= 16)); then kind+=-16; elif ((colours >= 8)); then kind+=-8; else kind+=-0; fi
    echo "$term, LANG=$locale ($kind)"
    wire="$work/wire.$term.$locale"
    record=$wire
    start_shell "QUORVEL_DRIVE_D=$work/d" "TERM=$term" "LANG=$locale" "LC_ALL=$locale"
    tmux -L "$socket" set-option -t "$session" window-size manual >/dev/null
    record=""
    wait_for "the panel" screen_has "SONG3.MOD"
    # Down to SONG1.MOD and Space: a tag mark, and the bar on SONG2.MOD.
    press Down
    press Space
    if [ ! -f "$work/ref.main" ]; then
        # The screen is sent top to bottom: with the bar on row 9 the rows above are done.
        wait_for "the bar on SONG2.MOD" bar_on_row_9
        tag_marks 1 || fail "the tag mark is missing"
        screen_is_clean || fail "garbage on the main screen"
        capture_to "$work/ref.main"
        check_reference
    else
        wait_for "the main screen as on the reference" same_as "$kind" "$work/ref.main"
        screen_is_clean || fail "garbage on the main screen"
    fi
    wait_for "the cursor out of the way" cursor_out_of_the_way
    before=$(colours)

    keys d
    wait_for "the delete confirmation" screen_has "Are you sure?"
    if [ ! -f "$work/ref.dialog" ]; then
        wait_for "the dialog's bottom edge" dialog_drawn
        capture_to "$work/ref.dialog"
    else
        wait_for "the dialog as on the reference" same_as "$kind" "$work/ref.dialog"
    fi
    screen_is_clean || fail "garbage on the dialog"
    keys n
    wait_for "the screen put back after the dialog" colours_now_are "$before"

    tmux -L "$socket" resize-window -t "$session" -x 60 -y 20
    wait_for "the enlarge request" only_the_enlarge_request
    tmux -L "$socket" resize-window -t "$session" -x 80 -y 25
    wait_for "the screen back after the resize" colours_now_are "$before"

    keys M-x
    expect_exit 0
    wait_for "the line after" screen_has "after-the-shell"
    only_marker_lines || fail "the shell's screen stayed on the terminal"
    wait_for "the end of the recording" grep -q after-the-shell "$wire"
    [ -n "${capabilities_of[$term]:-}" ] || {
        capabilities_of[$term]="$work/caps.$term"
        expand_capabilities "$term" >"${capabilities_of[$term]}"
    }
    "$cells" wire "$kind" "${capabilities_of[$term]}" "$wire" >"$work/why" ||
        fail "what the program sent: $(cat "$work/why")"
}

# The reference first: every other run is compared with it.
for term in xterm-256color tmux-256color screen linux vt100; do
    infocmp "$term" >/dev/null 2>&1 || fail "no terminfo entry for $term"
    for locale in C.UTF-8 C; do run_terminal "$term" "$locale"; done
done

# A terminal type that cannot place the cursor, and one terminfo does not know: the shell
# draws with ANSI sequences all the same, and leaves cleanly.
for term in dumb no-such-terminal; do
    echo "$term"
    start_shell "QUORVEL_DRIVE_D=$work/d" "TERM=$term"
    wait_for "the panel" screen_has "SONG3.MOD"
    press Down
    press Space
    wait_for "the main screen as on the reference" same_as utf8-8 "$work/ref.main"
    keys M-x
    expect_exit 0
    wait_for "the line after" screen_has "after-the-shell"
    only_marker_lines || fail "the shell's screen stayed on the terminal"
done
echo "PASS"
