#!/usr/bin/env bash
# End to end, cell for cell: the file keys of the built shell in tmux (80 x 25, UTF-8,
# xterm-256color) on two drives, each reporting 4096 bytes free. C, M, R and D on the
# highlighted entry and Alt-C, Alt-M and Alt-D on the tagged files: every dialog as it
# stands over the screen (the question boxes, the destination field, the notices, the
# overwrite questions, the rename field, the progress boxes under an overwrite question),
# the screen put back or the panel rebuilt afterwards, all 2000 cells compared with the video
# memory of the same shell on the headless console given the same keys; and the files on
# disk.
# Usage: test_keys_files.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" screen_cells screen_dump tty_queue

copy_shell "$work/bin"
printf '/bin/true\r\n' >"$work/bin/QUORVEL.CFG"
mkdir -p "$work/d/EMPTY" "$work/d/KEEP" "$work/e/OUT"
printf 'in KEEP\n' >"$work/d/KEEP/K.TXT"
for f in A B C D; do printf '%s.TXT on D\n' "$f" >"$work/d/$f.TXT"; done
head -c 5000 /dev/zero >"$work/d/BIG.BIN"
head -c 6000 /dev/zero >"$work/d/HUGE.BIN"
printf 'old A\n' >"$work/e/OUT/A.TXT"
printf 'old D\n' >"$work/e/OUT/D.TXT"
printf 'old C\n' >"$work/e/C.TXT"
# on_disk PATH TEXT: the file holds the one line TEXT.
on_disk() { [ "$(cat "$1" 2>/dev/null)" = "$2" ] || fail "$1 holds [$(cat "$1" 2>/dev/null)], not [$2]"; }

start_walk "$work/bin/quorvel" QUORVEL_DRIVE_D="$work/d" QUORVEL_DRIVE_E="$work/e" \
    QUORVEL_FREE_D=4096 QUORVEL_FREE_E=4096

# C, M and R act on files only, D on files and empty subdirectories: on EMPTY and on KEEP,
# which holds a file, they do nothing.
unchanged c m r
press Down "the bar on KEEP"
unchanged d
press Up "the bar back on EMPTY"

# M of HUGE.BIN, the last entry, into D:\KEEP: no room is needed on the same drive. The
# panel is read again, its frames drawn anew, and the bar goes one slot back onto the new
# last entry.
press End "the bar on HUGE.BIN"
press m "the move question for HUGE.BIN"
press y "the destination field for HUGE.BIN"
type_both 'd:\keep'
press Enter "the panel after M of HUGE.BIN"
bar_on D.TXT || fail "the bar is not on D.TXT"
[ -e "$work/d/KEEP/HUGE.BIN" ] && [ ! -e "$work/d/HUGE.BIN" ] || fail "HUGE.BIN was not moved"
press Home "the bar back on EMPTY"
press Down "the bar on KEEP"
press Down "the bar on A.TXT"

# C: the question; n keeps everything as it was.
press c "the copy question"
press n "the screen after n"
# y opens the destination field over the question; a directory that is not there gets the
# field with the completed path and "Invalid directory." over it.
press C "the copy question (C)"
press y "the destination field"
type_both 'e:\nopex'
both BSpace  # Backspace takes the last character back
expect_video "E:\\NOPE typed"
press Enter "Invalid directory."
press z "the screen after the notice"
# The current directory as destination: the dialog closes without a word.
press c "the copy question again"
press y "the destination field again"
type_both 'd:\'
expect_video "D:\\ typed"
press Enter "the screen after a copy to the current directory"
# An existing target: the overwrite question over the field; n keeps it, y replaces it.
for answer in n y; do
    press c "the copy question ($answer)"
    press y "the destination field ($answer)"
    type_both 'e:\out'
    expect_video "E:\\OUT typed ($answer)"
    press Enter "the overwrite question ($answer)"
    press $answer "the screen after $answer to the overwrite question"
    if [ $answer = n ]; then on_disk "$work/e/OUT/A.TXT" "old A"; fi
done
on_disk "$work/e/OUT/A.TXT" "A.TXT on D"

# C of BIG.BIN: E: has no room for it.
press Down "the bar on B.TXT"
press Down "the bar on BIG.BIN"
press c "the copy question for BIG.BIN"
press y "the destination field for BIG.BIN"
type_both 'e:\'
expect_video "E:\\ typed"
press Enter "Insufficient space."
press z "the screen after the space notice"
[ ! -e "$work/e/BIG.BIN" ] || fail "BIG.BIN was copied to a drive without room"

# M of A.TXT onto the copy in E:\OUT: the overwrite question; n leaves both files.
press Up "the bar on B.TXT"
press Up "the bar on A.TXT"
press m "the move question"
press y "the destination field of M"
type_both 'e:\out\'
press Enter "the overwrite question of M"
press n "the screen after n to the overwrite question of M"
on_disk "$work/d/A.TXT" "A.TXT on D"
# M of B.TXT to E:\OUT: gone from the panel, whose frames are drawn again; the bar keeps its
# slot, on the entry that followed.
press Down "the bar on B.TXT again"
press M "the move question for B.TXT"
press y "the destination field for B.TXT"
type_both 'E:\OUT'
press Enter "the panel after M, the bar on BIG.BIN"
bar_on BIG.BIN || fail "the bar is not on BIG.BIN"
on_disk "$work/e/OUT/B.TXT" "B.TXT on D"
[ ! -e "$work/d/B.TXT" ] || fail "B.TXT is still on D:"

# Space tags BIG.BIN. Alt-C: a directory that is not there gets the field drawn again with
# the completed path under "Invalid directory."; E:\ has no room for BIG.BIN, whose notice
# stands over the progress box.
press Space "BIG.BIN tagged"
press M-c "the Alt-C question"
press y "the destination field of Alt-C"
type_both 'e:\nope'
press Enter "Invalid directory. in Alt-C"
press z "the screen after the notice of Alt-C"
press M-c "the Alt-C question again"
press y "the destination field of Alt-C again"
type_both 'e:\'
press Enter "Insufficient space. in Alt-C"
press z "the screen after Alt-C, BIG.BIN not copied"
[ ! -e "$work/e/BIG.BIN" ] || fail "Alt-C copied BIG.BIN to a drive without room"
press Up "the bar on BIG.BIN"

# R of BIG.BIN: the rename field takes an 8.3 name only (':', '\', '*', a second dot and a
# ninth character before the dot are refused); a name that is taken gets the red notice.
press r "the rename box"
type_both 'c.txt'
expect_video "C.TXT typed"
press Enter "C.TXT already exists."
press z "the screen after the rename notice"
press R "the rename box again"
type_both ':\*.readmefile.txt.x'
expect_video "READMEFI.TXT typed"
press Escape "the screen after Esc in the rename box"
press r "the rename box for Backspace"
type_both 'xy'
expect_video "XY typed"
press BSpace "X left after Backspace"
press BSpace "nothing left after Backspace"
press Enter "the screen after Enter on the emptied field"
press r "the rename box a third time"
type_both 'readme.'
expect_video "README. typed"
# The entry gets the name without its final dot and keeps its tag; the re-read panel sorts
# it last, and the bar stays at its screen position, on C.TXT.
press Enter "the panel after R"
bar_on C.TXT || fail "the bar is not on C.TXT"
tag_marks 1 || fail "README lost its tag"
cmp -s <(head -c 5000 /dev/zero) "$work/d/README" || fail "BIG.BIN was not renamed to README"

# D on the empty subdirectory removes it; on a file, n keeps and y deletes it. The bar keeps
# its slot, on the entry that followed.
press Home "the bar on EMPTY"
press d "the remove question"
press y "the panel after D on EMPTY"
bar_on KEEP || fail "the bar is not on KEEP"
[ ! -e "$work/d/EMPTY" ] || fail "EMPTY was not removed"
press Down "the bar on A.TXT after D"
press d "the delete question"
press n "the screen after n to the delete question"
press D "the delete question (D)"
press y "the panel after D on A.TXT"
bar_on C.TXT || fail "the bar is not on C.TXT"
[ ! -e "$work/d/A.TXT" ] || fail "A.TXT was not deleted"

# Space tags C.TXT and D.TXT, beside README. Alt-C to E:\OUT, which holds D.TXT: the
# overwrite question over the progress box, which names it; x and Enter do not answer it,
# Y does and replaces the old D.TXT. README does not fit.
press Space "C.TXT tagged"
press Space "D.TXT tagged"
press M-c "the Alt-C question for three files"
press n "the screen after n to the Alt-C question"
press M-c "the Alt-C question once more"
press y "the destination field for three files"
type_both 'e:\out'
press Enter "the overwrite question of Alt-C"
both x Enter
press Y "Insufficient space. for README in Alt-C"
press z "the screen after Alt-C, the tags kept"
on_disk "$work/e/OUT/C.TXT" "C.TXT on D"
on_disk "$work/e/OUT/D.TXT" "D.TXT on D"

# Alt-M to E:\, which holds C.TXT: the overwrite question over the progress box; y replaces
# it. README does not fit and stays, tagged; the panel is rebuilt on its first page.
press M-m "the Alt-M question"
press y "the destination field of Alt-M"
type_both 'e:\'
press Enter "the overwrite question of Alt-M"
press y "Insufficient space. for README in Alt-M"
press z "the panel after Alt-M"
bar_on KEEP || fail "the bar is not on KEEP"
tag_marks 1 || fail "README lost its tag"
on_disk "$work/e/C.TXT" "C.TXT on D"
on_disk "$work/e/D.TXT" "D.TXT on D"
[ ! -e "$work/d/C.TXT" ] && [ ! -e "$work/d/D.TXT" ] || fail "Alt-M left a file on D:"

# Alt-D: the question; n keeps README, y deletes it although it is read-only.
in_both_trees chmod a-w d/README
press M-d "the Alt-D question"
press n "the screen after n to the Alt-D question"
press M-d "the Alt-D question again"
press y "the panel after Alt-D"
bar_on KEEP || fail "the bar is not on KEEP"
[ ! -e "$work/d/README" ] || fail "the read-only README was not deleted"

quit_walk

# A second run on fresh drives: C to a new name, M of a read-only file to another drive,
# Alt-C answered N at one overwrite question, and Alt-M with room for every tagged file.
rm -rf "$work/d" "$work/e"
mkdir -p "$work/d" "$work/e/OUT" "$work/e/DST"
for f in A B C D E; do printf 'file %s\n' "$f" >"$work/d/$f.TXT"; done
chmod a-w "$work/d/E.TXT"
printf 'old B\n' >"$work/e/OUT/B.TXT"
# The write permission bits, as the shell's read-only flag maps them (root writes anyway).
writable() { [ "$(stat -c %A "$1" | cut -c3)" = w ]; }
start_walk "$work/bin/quorvel" QUORVEL_DRIVE_D="$work/d" QUORVEL_DRIVE_E="$work/e"

# C of A.TXT to E:\, where it is new.
press c "the copy question for A.TXT"
press y "the destination field for A.TXT"
type_both 'e:\'
press Enter "the screen after C of A.TXT"
on_disk "$work/e/A.TXT" "file A"
# M of the read-only E.TXT, the last entry, to E:\: read-only at its new place.
press End "the bar on E.TXT"
press m "the move question for E.TXT"
press y "the destination field for E.TXT"
type_both 'e:\'
press Enter "the panel after M of E.TXT"
bar_on D.TXT || fail "the bar is not on D.TXT"
on_disk "$work/e/E.TXT" "file E"
[ ! -e "$work/d/E.TXT" ] || fail "E.TXT is still on D:"
writable "$work/e/E.TXT" && fail "the moved E.TXT lost its read-only flag"

# Space tags A, B and C. Alt-C to E:\OUT, which holds B.TXT: N keeps it, A and C are copied,
# the untagged D is not.
press Home "the bar on A.TXT"
for f in A B C; do press Space "$f.TXT tagged"; done
tag_marks 3 || fail "the three files are not tagged"
press M-c "the Alt-C question for A, B and C"
press y "the destination field of Alt-C for A, B and C"
type_both 'e:\out'
press Enter "the overwrite question for B.TXT"
both x Enter
press N "the screen after N to the overwrite question"
on_disk "$work/e/OUT/A.TXT" "file A"
on_disk "$work/e/OUT/B.TXT" "old B"
on_disk "$work/e/OUT/C.TXT" "file C"
[ ! -e "$work/e/OUT/D.TXT" ] || fail "the untagged D.TXT was copied"
# Alt-M to E:\DST: every tagged file moves, D.TXT stays untagged.
press M-m "the Alt-M question for A, B and C"
press y "the destination field of Alt-M for A, B and C"
type_both 'E:\DST'
press Enter "the panel after Alt-M of A, B and C"
tag_marks 0 || fail "a tag mark is left after Alt-M"
for f in A B C; do
    [ -e "$work/e/DST/$f.TXT" ] && [ ! -e "$work/d/$f.TXT" ] || fail "$f.TXT was not moved"
done
[ -e "$work/d/D.TXT" ] || fail "the untagged D.TXT was moved"
quit_walk
echo "PASS: C, M, R, D, Alt-C, Alt-M and Alt-D, every dialog cell for cell"
