#!/usr/bin/env bash
# End to end: the commands on the highlighted entry in the built shell in tmux. C copies a
# file to another drive and puts the screen back; C of a file too big for the small drive
# shows "Insufficient space." and copies nothing; M moves a read-only file across drives;
# D deletes a file; R renames one. Every step is checked on the screen and on disk, and
# Alt-X ends the shell with exit code 0.
# Usage: test_fileops.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@"

# Each command waits for the one before to show: the shell throws away a key typed while a
# command runs.
move_bar() {
    local before
    before=$(colours)
    keys "$@"
    wait_for "the bar to move ($*)" colours_changed_from "$before"
}
# The write permission bits, as the shell's read-only flag maps them (root writes anyway).
writable() { [ "$(stat -c %A "$1" | cut -c3)" = w ]; }

# E: is small: 4096 bytes free.
copy_shell "$work/bin"
mkdir -p "$work/d/SUB" "$work/e/OUT"
printf '/bin/true\r\n' >"$work/bin/QUORVEL.CFG"
printf 'file A\n' >"$work/d/A.TXT"
printf 'file B\n' >"$work/d/B.TXT"
chmod a-w "$work/d/B.TXT"
head -c 5000 /dev/zero >"$work/d/BIG.BIN"

start_shell QUORVEL_DRIVE_D="$work/d" QUORVEL_DRIVE_E="$work/e" QUORVEL_FREE_E=4096
wait_for "the files in the panel" screen_has "BIG.BIN"

# The panel holds SUB, A.TXT, B.TXT and BIG.BIN; the bar starts on SUB.
move_bar Down
frame=$(colours)

# C copies A.TXT to E:\OUT; the screen comes back as it was.
keys c
wait_for "the copy confirmation" screen_has "COPYING the file:  A.TXT"
screen_has "Are you sure?" || fail "no question under the copy title"
keys y
wait_for "the destination field" screen_has "Enter the FULL path, including drive, of the destination directory:"
type_text 'e:\out'
wait_for "the typed destination" screen_has 'E:\OUT'
keys Enter
wait_for "the screen after C" colours_are "$frame"
cmp -s "$work/d/A.TXT" "$work/e/OUT/A.TXT" || fail "E:\\OUT\\A.TXT is not a copy of A.TXT"

# C of BIG.BIN to E:\ finds too little room: the notice, then the screen as it was.
move_bar Down
move_bar Down
frame=$(colours)
keys c
wait_for "the copy confirmation" screen_has "COPYING the file:  BIG.BIN"
keys y
wait_for "the destination field" screen_has "Enter the FULL path"
type_text 'e:\'
keys Enter
wait_for "the space notice" screen_has "Insufficient space."
keys z  # ends the notice; a key without a command if the notice went first
wait_for "the screen after the notice" colours_are "$frame"
[ ! -e "$work/e/BIG.BIN" ] || fail "BIG.BIN was copied to a drive without room"

# M moves the read-only B.TXT to E:\OUT: gone from the panel, read-only at its new place.
move_bar Up
keys m
wait_for "the move confirmation" screen_has "MOVING the file:  B.TXT"
keys y
wait_for "the destination field" screen_has "Enter the FULL path"
type_text 'e:\out\'
keys Enter
wait_for "the panel after M" screen_lacks "B.TXT"
[ ! -e "$work/d/B.TXT" ] || fail "B.TXT is still on D:"
[ "$(cat "$work/e/OUT/B.TXT")" = "file B" ] || fail "E:\\OUT\\B.TXT does not hold B.TXT"
writable "$work/e/OUT/B.TXT" && fail "the moved B.TXT lost its read-only flag"

# The bar now marks BIG.BIN, which took B.TXT's slot. D deletes it.
keys d
wait_for "the delete confirmation" screen_has "DELETING the file:  BIG.BIN"
screen_has "Are you sure?" || fail "no question under the delete title"
keys y
wait_for "the panel after D" screen_lacks "BIG.BIN"
[ ! -e "$work/d/BIG.BIN" ] || fail "BIG.BIN was not deleted"

# The bar went back onto A.TXT, the new last entry. R renames it to SONG.TXT.
keys r
wait_for "the rename dialog" screen_has "RENAMING the file:  A.TXT"
screen_has "to:" || fail "no to: in the rename dialog"
type_text 'song.txt'
wait_for "the typed name" screen_has "SONG.TXT"
keys Enter
wait_for "the panel after R" screen_lacks "A.TXT"
screen_has "SONG.TXT" || fail "SONG.TXT is not in the panel"
[ "$(cat "$work/d/SONG.TXT")" = "file A" ] && [ ! -e "$work/d/A.TXT" ] || fail "A.TXT was not renamed"
screen_has 'D:\*.*' || fail "the path line is gone"

keys M-x
expect_exit 0
echo "PASS: C (and its space notice), M across drives, D and R on screen and on disk"
