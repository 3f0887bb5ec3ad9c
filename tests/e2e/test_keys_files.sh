#!/usr/bin/env bash
# End to end, cell for cell: the file keys of the built shell in tmux (80 x 25, UTF-8,
# xterm-256color) on two drives, each reporting 4096 bytes free. C, M, R and D on the
# highlighted entry and Alt-C, Alt-M and Alt-D on the tagged files: every dialog as it
# stands over the screen (the question boxes, the destination field, the notices, the
# overwrite questions, the rename field, the progress boxes under an overwrite question),
# the screen put back or the panel rebuilt afterwards, all 2000 cells compared with the
# screen drawn from the shell's layout rules by expect/keys.sh; and the files on disk.
# Usage: test_keys_files.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" screen_cells quorvel-play tty_queue
source "$(dirname "${BASH_SOURCE[0]}")/expect/keys.sh"

copy_shell "$work/bin"
keys_config
mkdir -p "$work/d/EMPTY" "$work/d/KEEP" "$work/e/OUT"
printf 'in KEEP\n' >"$work/d/KEEP/K.TXT"
for f in A B C D; do printf '%s.TXT on D\n' "$f" >"$work/d/$f.TXT"; done
head -c 5000 /dev/zero >"$work/d/BIG.BIN"
head -c 6000 /dev/zero >"$work/d/HUGE.BIN"
printf 'old A\n' >"$work/e/OUT/A.TXT"
printf 'old D\n' >"$work/e/OUT/D.TXT"
printf 'old C\n' >"$work/e/C.TXT"
text_size=$(stat -c %s "$work/d/A.TXT")

# on_disk PATH TEXT: the file holds the one line TEXT.
on_disk() { [ "$(cat "$1" 2>/dev/null)" = "$2" ] || fail "$1 holds [$(cat "$1" 2>/dev/null)], not [$2]"; }
# listing NAME...: D:\ holding these entries (EMPTY and KEEP as subdirectories, the rest
# files), first page; the bar stays where the caller puts it.
listing() {
    local name bar=$CURSOR
    entries_clear
    for name in "$@"; do
        case $name in
            EMPTY | KEEP) entry D "$name" ;;
            BIG.BIN | README) entry N "$name" 5000 ;;
            HUGE.BIN) entry N "$name" 6000 ;;
            *) entry N "$name" "$text_size" ;;
        esac
    done
    CURSOR=$bar
    PATH_LINE='D:\*.*'
}

start_shell QUORVEL_DRIVE_D="$work/d" QUORVEL_DRIVE_E="$work/e" \
    QUORVEL_FREE_D=4096 QUORVEL_FREE_E=4096
listing EMPTY KEEP A.TXT B.TXT BIG.BIN C.TXT D.TXT HUGE.BIN
CURSOR=1
expect_screen "the start-up screen" "$(main_screen)"

# C, M and R act on files only, D on files and empty subdirectories: on EMPTY and on KEEP,
# which holds a file, they do nothing.
unchanged c m r
CURSOR=2
press Down "the bar on KEEP"
unchanged d
CURSOR=1
press Up "the bar back on EMPTY"

# M of HUGE.BIN, the last entry, into D:\KEEP: no room is needed on the same drive. The
# panel is read again, its frames drawn anew, and the bar goes one slot back onto the new
# last entry.
CURSOR=8
press End "the bar on HUGE.BIN"
press m "the move question for HUGE.BIN" "$(paint_confirm_move HUGE.BIN)"
press y "the destination field for HUGE.BIN" "$(paint_confirm_move HUGE.BIN; paint_destination)"
type_text 'd:\keep'
listing EMPTY KEEP A.TXT B.TXT BIG.BIN C.TXT D.TXT
CURSOR=7
press Enter "the panel after M of HUGE.BIN"
[ -e "$work/d/KEEP/HUGE.BIN" ] && [ ! -e "$work/d/HUGE.BIN" ] || fail "HUGE.BIN was not moved"
CURSOR=1
press Home "the bar back on EMPTY"
CURSOR=2
press Down "the bar on KEEP"
CURSOR=3
press Down "the bar on A.TXT"

# C: the question; n keeps everything as it was.
press c "the copy question" "$(paint_confirm_copy A.TXT)"
press n "the screen after n"
# y opens the destination field over the question; a directory that is not there gets the
# field with the completed path and "Invalid directory." over it.
press C "the copy question (C)" "$(paint_confirm_copy A.TXT)"
press y "the destination field" "$(paint_confirm_copy A.TXT; paint_destination)"
type_text 'e:\nopex'
keys BSpace  # Backspace takes the last character back
expect_screen "E:\\NOPE typed" "$(main_screen; paint_confirm_copy A.TXT; paint_destination 'E:\NOPE')"
press Enter "Invalid directory." \
    "$(paint_confirm_copy A.TXT; paint_destination 'E:\NOPE\'; paint_invalid_directory)"
press z "the screen after the notice"
# The current directory as destination: the dialog closes without a word.
press c "the copy question again" "$(paint_confirm_copy A.TXT)"
press y "the destination field again" "$(paint_confirm_copy A.TXT; paint_destination)"
type_text 'd:\'
expect_screen "D:\\ typed" "$(main_screen; paint_confirm_copy A.TXT; paint_destination 'D:\')"
press Enter "the screen after a copy to the current directory"
# An existing target: the overwrite question over the field; n keeps it, y replaces it.
for answer in n y; do
    press c "the copy question ($answer)" "$(paint_confirm_copy A.TXT)"
    press y "the destination field ($answer)" "$(paint_confirm_copy A.TXT; paint_destination)"
    type_text 'e:\out'
    expect_screen "E:\\OUT typed ($answer)" \
        "$(main_screen; paint_confirm_copy A.TXT; paint_destination 'E:\OUT')"
    press Enter "the overwrite question ($answer)" \
        "$(paint_confirm_copy A.TXT; paint_destination 'E:\OUT'; paint_overwrite 'E:\OUT\A.TXT')"
    press $answer "the screen after $answer to the overwrite question"
    if [ $answer = n ]; then on_disk "$work/e/OUT/A.TXT" "old A"; fi
done
on_disk "$work/e/OUT/A.TXT" "A.TXT on D"

# C of BIG.BIN: E: has no room for it.
CURSOR=4
press Down "the bar on B.TXT"
CURSOR=5
press Down "the bar on BIG.BIN"
press c "the copy question for BIG.BIN" "$(paint_confirm_copy BIG.BIN)"
press y "the destination field for BIG.BIN" "$(paint_confirm_copy BIG.BIN; paint_destination)"
type_text 'e:\'
expect_screen "E:\\ typed" "$(main_screen; paint_confirm_copy BIG.BIN; paint_destination 'E:\')"
press Enter "Insufficient space." \
    "$(paint_confirm_copy BIG.BIN; paint_destination 'E:\'; paint_insufficient_space)"
press z "the screen after the space notice"
[ ! -e "$work/e/BIG.BIN" ] || fail "BIG.BIN was copied to a drive without room"

# M of A.TXT onto the copy in E:\OUT: the overwrite question; n leaves both files.
CURSOR=4
press Up "the bar on B.TXT"
CURSOR=3
press Up "the bar on A.TXT"
press m "the move question" "$(paint_confirm_move A.TXT)"
press y "the destination field of M" "$(paint_confirm_move A.TXT; paint_destination)"
type_text 'e:\out\'
press Enter "the overwrite question of M" \
    "$(paint_confirm_move A.TXT; paint_destination 'E:\OUT\'; paint_overwrite 'E:\OUT\A.TXT')"
press n "the screen after n to the overwrite question of M"
on_disk "$work/d/A.TXT" "A.TXT on D"
# M of B.TXT to E:\OUT: gone from the panel, whose frames are drawn again; the bar keeps its
# slot, on the entry that followed.
CURSOR=4
press Down "the bar on B.TXT again"
press M "the move question for B.TXT" "$(paint_confirm_move B.TXT)"
press y "the destination field for B.TXT" "$(paint_confirm_move B.TXT; paint_destination)"
type_text 'E:\OUT'
listing EMPTY KEEP A.TXT BIG.BIN C.TXT D.TXT
press Enter "the panel after M, the bar on BIG.BIN"
on_disk "$work/e/OUT/B.TXT" "B.TXT on D"
[ ! -e "$work/d/B.TXT" ] || fail "B.TXT is still on D:"

# Space tags BIG.BIN. Alt-C: a directory that is not there gets the field drawn again with
# the completed path under "Invalid directory."; E:\ has no room for BIG.BIN, whose notice
# stands over the progress box.
E_TAG[4]=1 CURSOR=5
press Space "BIG.BIN tagged"
press M-c "the Alt-C question" "$(paint_batch_confirm COPY)"
press y "the destination field of Alt-C" "$(paint_batch_confirm COPY; paint_destination)"
type_text 'e:\nope'
press Enter "Invalid directory. in Alt-C" \
    "$(paint_batch_confirm COPY; paint_destination 'E:\NOPE\'; paint_invalid_directory)"
press z "the screen after the notice of Alt-C"
press M-c "the Alt-C question again" "$(paint_batch_confirm COPY)"
press y "the destination field of Alt-C again" "$(paint_batch_confirm COPY; paint_destination)"
type_text 'e:\'
press Enter "Insufficient space. in Alt-C" \
    "$(paint_batch_confirm COPY; paint_batch_progress Copying BIG.BIN 'E:\'; paint_insufficient_space)"
press z "the screen after Alt-C, BIG.BIN not copied"
[ ! -e "$work/e/BIG.BIN" ] || fail "Alt-C copied BIG.BIN to a drive without room"
CURSOR=4
press Up "the bar on BIG.BIN"

# R of BIG.BIN: the rename field takes an 8.3 name only (':', '\', '*', a second dot and a
# ninth character before the dot are refused); a name that is taken gets the red notice.
press r "the rename box" "$(paint_rename BIG.BIN)"
type_text 'c.txt'
expect_screen "C.TXT typed" "$(main_screen; paint_rename BIG.BIN C.TXT)"
press Enter "C.TXT already exists." "$(paint_rename BIG.BIN C.TXT; paint_rename_taken C.TXT)"
press z "the screen after the rename notice"
press R "the rename box again" "$(paint_rename BIG.BIN)"
type_text ':\*.readmefile.txt.x'
expect_screen "READMEFI.TXT typed" "$(main_screen; paint_rename BIG.BIN 'READMEFI.TXT')"
press Escape "the screen after Esc in the rename box"
press r "the rename box for Backspace" "$(paint_rename BIG.BIN)"
type_text 'xy'
expect_screen "XY typed" "$(main_screen; paint_rename BIG.BIN XY)"
press BSpace "X left after Backspace" "$(paint_rename BIG.BIN X)"
press BSpace "nothing left after Backspace" "$(paint_rename BIG.BIN "")"
press Enter "the screen after Enter on the emptied field"
press r "the rename box a third time" "$(paint_rename BIG.BIN)"
type_text 'readme.'
expect_screen "README. typed" "$(main_screen; paint_rename BIG.BIN 'README.')"
# The entry gets the name without its final dot and keeps its tag; the re-read panel sorts
# it last, and the bar stays at its screen position, on C.TXT.
listing EMPTY KEEP A.TXT C.TXT D.TXT README
E_TAG[6]=1
press Enter "the panel after R"
cmp -s <(head -c 5000 /dev/zero) "$work/d/README" || fail "BIG.BIN was not renamed to README"

# D on the empty subdirectory removes it; on a file, n keeps and y deletes it. The bar keeps
# its slot, on the entry that followed.
CURSOR=1
press Home "the bar on EMPTY"
press d "the remove question" "$(paint_confirm_rmdir EMPTY)"
listing KEEP A.TXT C.TXT D.TXT README
E_TAG[5]=1
press y "the panel after D on EMPTY"
[ ! -e "$work/d/EMPTY" ] || fail "EMPTY was not removed"
CURSOR=2
press Down "the bar on A.TXT after D"
press d "the delete question" "$(paint_confirm_delete A.TXT)"
press n "the screen after n to the delete question"
press D "the delete question (D)" "$(paint_confirm_delete A.TXT)"
listing KEEP C.TXT D.TXT README
E_TAG[4]=1
press y "the panel after D on A.TXT"
[ ! -e "$work/d/A.TXT" ] || fail "A.TXT was not deleted"

# Space tags C.TXT and D.TXT, beside README. Alt-C to E:\OUT, which holds D.TXT: the
# overwrite question over the progress box, which names it; x and Enter do not answer it,
# Y does and replaces the old D.TXT. README does not fit.
E_TAG[2]=1 CURSOR=3
press Space "C.TXT tagged"
E_TAG[3]=1 CURSOR=4
press Space "D.TXT tagged"
press M-c "the Alt-C question for three files" "$(paint_batch_confirm COPY)"
press n "the screen after n to the Alt-C question"
press M-c "the Alt-C question once more" "$(paint_batch_confirm COPY)"
press y "the destination field for three files" "$(paint_batch_confirm COPY; paint_destination)"
type_text 'e:\out'
press Enter "the overwrite question of Alt-C" "$(paint_batch_confirm COPY
    paint_batch_progress Copying D.TXT 'E:\OUT\'; paint_overwrite 'E:\OUT\D.TXT')"
keys x Enter
press Y "Insufficient space. for README in Alt-C" "$(paint_batch_confirm COPY
    paint_batch_progress Copying README 'E:\OUT\'; paint_insufficient_space)"
press z "the screen after Alt-C, the tags kept"
on_disk "$work/e/OUT/C.TXT" "C.TXT on D"
on_disk "$work/e/OUT/D.TXT" "D.TXT on D"

# Alt-M to E:\, which holds C.TXT: the overwrite question over the progress box; y replaces
# it. README does not fit and stays, tagged; the panel is rebuilt on its first page.
press M-m "the Alt-M question" "$(paint_batch_confirm MOVE)"
press y "the destination field of Alt-M" "$(paint_batch_confirm MOVE; paint_destination)"
type_text 'e:\'
press Enter "the overwrite question of Alt-M" "$(paint_batch_confirm MOVE
    paint_batch_progress Moving C.TXT 'E:\'; paint_overwrite 'E:\C.TXT')"
press y "Insufficient space. for README in Alt-M" "$(paint_batch_confirm MOVE
    paint_batch_progress Moving README 'E:\'; paint_insufficient_space)"
listing KEEP README
panel_top
E_TAG[2]=1
press z "the panel after Alt-M"
on_disk "$work/e/C.TXT" "C.TXT on D"
on_disk "$work/e/D.TXT" "D.TXT on D"
[ ! -e "$work/d/C.TXT" ] && [ ! -e "$work/d/D.TXT" ] || fail "Alt-M left a file on D:"

# Alt-D: the question; n keeps README, y deletes it although it is read-only.
chmod a-w "$work/d/README"
press M-d "the Alt-D question" "$(paint_batch_confirm DELETE)"
press n "the screen after n to the Alt-D question"
press M-d "the Alt-D question again" "$(paint_batch_confirm DELETE)"
listing KEEP
panel_top
press y "the panel after Alt-D"
[ ! -e "$work/d/README" ] || fail "the read-only README was not deleted"

keys M-x
expect_exit 0
echo "PASS: C, M, R, D, Alt-C, Alt-M and Alt-D, every dialog cell for cell"
