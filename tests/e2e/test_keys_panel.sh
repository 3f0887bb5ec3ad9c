#!/usr/bin/env bash
# End to end, cell for cell: the panel keys of the built shell in tmux (80 x 25, UTF-8,
# xterm-256color). The start-up screen, then Enter into a directory of 55 entries and the
# bar keys (Up, Down, Left, Right, Home, End, PgUp, PgDn) over its pages, Space and Alt-T,
# Enter on the parent entry, and Alt-X. After every key the whole screen (glyphs,
# foreground and background of all 2000 cells) is compared with the video memory of the
# same shell on the headless console given the same keys; the page and the bar slot that
# the key's rules give are written below as numbers and checked on the screen as well. The
# keys whose condition fails (a file, a tag, an entry before or after the bar), and keys with
# no command, leave every cell as it was.
# Usage: test_keys_panel.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" screen_cells screen_dump tty_queue

copy_shell "$work/bin"
printf '/bin/true\r\n' >"$work/bin/QUORVEL.CFG"
mkdir -p "$work/d/MODS" "$work/e"
head -c 100 /dev/zero >"$work/d/A.MOD"
head -c 20 /dev/zero >"$work/d/B.TXT"
truncate -s 123456789 "$work/d/C.DAT"  # nine digits do not fit: 120563 whole kilobytes
for i in $(seq 1 54); do head -c "$i" /dev/zero >"$work/d/MODS/F$(printf %02d "$i").MOD"; done

# D:\MODS: the parent entry, then F01.MOD (1 byte) to F54.MOD (54 bytes): entry i is
# F(i-1).MOD.
entry_name() { if (($1 == 1)); then echo ..; else printf 'F%02d.MOD' $(($1 - 1)); fi; }
# The page from entry TOP with the bar on entry CURSOR: slot k of the page (0-41) stands in
# panel column k / 14, its name at column 4, 30 or 56 on row 7 + k % 14; the bar is white on
# cyan, every other slot white on black.
page_and_bar() {
    local k=$(($2 - $1))
    echo "any 1 1 80 25"
    echo "text 4 7 15 $((k == 0 ? 3 : 0)) \"$(entry_name "$1")\""
    echo "text $((4 + 26 * (k / 14))) $((7 + k % 14)) 15 3 \"$(entry_name "$2")\""
}

# marks N: the page shows N tag marks.
marks() { tag_marks "$1" || fail "$(screen | grep -o '►' | wc -l) tag marks, not $1"; }

# step KEY TOP CURSOR: the key, then the page from entry TOP with the bar on entry CURSOR.
step() {
    press "$1" "$1 (page from $2, bar on $3)"
    expect_screen "$1: the page from $2, the bar on $3" "$(page_and_bar "$2" "$3")"
}

# End opens the last page with the bar in the last slot; PgUp goes to the top of the bar's
# column, then a column back; Up from the first slot scrolls the page back by one entry.
back_from_the_end() {
    step End 14 55
    step Up 14 54
    step PageUp 14 42
    step PageUp 14 28
    step PageUp 14 14
    step Up 13 13
}

# From the first page: PgDn goes to the foot of the bar's column, then a column on; Down
# from the last slot scrolls by one entry, and PgDn there puts the last entry into the last
# slot.
down_to_the_end() {
    step PageDown 1 14
    step PageDown 1 28
    step PageDown 1 42
    step Down 2 43
    step PageDown 14 55
}

start_walk "$work/bin/quorvel" QUORVEL_DRIVE_D="$work/d" QUORVEL_DRIVE_E="$work/e"

# Enter on MODS: the new directory from its first page, the bar on the parent entry.
step Enter 1 1
# On the parent entry, with no file tagged, the keys that need a file, a tag or an entry
# before the bar do nothing; nor do keys the shell has no command for (Ctrl-C and Ctrl-Z
# included: they stop nothing).
unchanged P C M R D Up Left Home PageUp M-p C-p M-c M-m M-d z F10 IC DC M-a Tab C-c C-z
[ -z "$(find "$work/bin" -name '*.lst')" ] || fail "Alt-P wrote a list file with no file tagged"

# Right moves a column while 14 entries follow, and from column 3 the page by a column
# only while more than 25 follow, else one entry on; with fewer than 14 following it is
# Down. The page from entry 15 is partial: its last slot is blank again.
step Down 1 2
step Right 1 16
step Right 1 30
step Right 1 31
step Up 1 30
step Up 1 29
step Right 15 43
# PgDn at the foot of column 2 with 13 entries after the bar goes onto the last entry,
# never onto the blank slot; End finds the last entry on the page.
step Up 15 42
step PageDown 15 55
step Up 15 54
step End 15 55
# Left moves back a column, from column 1 the page by 14 entries.
step Left 15 41
step Left 15 27
step Left 1 13
back_from_the_end
# In column 1 PgUp opens the page 14 entries back; Left with fewer than 14 entries before
# the page opens the first page on the bar's row.
step PageDown 13 26
step PageUp 12 12
step PageDown 12 25
step Left 1 14
step PageUp 1 1
# Right from the last slot with 13 entries after it: one entry on, the page scrolls.
step PageDown 1 14
step Right 1 28
step Right 1 42
step Right 2 43
# PgUp from column 1 of a page that starts within the first 14 entries: the first page.
step PageUp 2 30
step PageUp 2 16
step PageUp 2 2
step PageUp 1 1
down_to_the_end
# On the last entry, a file: the keys that need an entry after the bar, and Enter.
unchanged Down Right End PageDown Enter
step Home 1 1
back_from_the_end
step PageUp 1 1
down_to_the_end
step Home 1 1

# Space: on the parent entry the bar only steps on; on a file it tags (the mark in the first
# column of the slot) or untags, and steps on; on the last entry the mark is written inside
# the bar, which stays.
step Space 1 2
marks 0
step Space 1 3
step Space 1 4
marks 2
step Up 1 3
step Space 1 4
marks 1
step End 14 55
step Space 14 55
marks 1  # F01.MOD's mark is on the first page

# Alt-T tags every file, then untags them all; the bar stays on its slot.
step M-t 14 55
marks 42
step M-t 14 55
marks 0
# Tags on D:\MODS are not carried into another directory: F01 tagged, then Enter on the
# parent entry; D:\ and D:\MODS again show no tag mark.
step Home 1 1
step Down 1 2
step Space 1 3
marks 1
step Home 1 1
press Enter "D:\\ after Enter on the parent entry"
marks 0
step Enter 1 1
marks 0

quit_walk
wait_for "the line after" screen_has "after-the-shell"
row_is 1 "before-the-shell" || fail "the terminal was not given back as it was"
echo "PASS: start-up screen, Enter, the eight bar keys, Space, Alt-T and Alt-X, cell for cell"
