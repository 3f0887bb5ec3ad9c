#!/usr/bin/env bash
# End to end: the tagged-file commands and the help screen of the built shell in tmux.
# Three files are tagged with Space and copied with Alt-C to another drive, where one of
# them already exists and is answered N at the overwrite question; then they are moved with
# Alt-M, the two files left (one read-only) are tagged with Alt-T and deleted with Alt-D.
# Every step is checked on the screen and on disk. H shows the help screen and the key that
# closes it does nothing else. Alt-X ends the shell with exit code 0.
# Usage: test_batch.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@"

same_file() { cmp -s "$1" "$2" || fail "$2 is not a copy of $1"; }

copy_shell "$work/bin"
mkdir -p "$work/d" "$work/e/OUT" "$work/e/DST"
printf '/bin/true\r\n' >"$work/bin/QUORVEL.CFG"
for f in A B C D E; do printf 'file %s\n' "$f" >"$work/d/$f.TXT"; done
chmod a-w "$work/d/E.TXT"
printf 'old B\n' >"$work/e/OUT/B.TXT"

start_shell QUORVEL_DRIVE_D="$work/d" QUORVEL_DRIVE_E="$work/e"
wait_for "the files in the panel" screen_has "E.TXT"

# H opens the help screen; 'd' closes it and deletes nothing.
frame=$(screen)
keys h
wait_for "the help screen" screen_has "Quorvel Help Screen"
screen_has "+ Alt-C copies all tagged files." || fail "the help lines are missing"
keys d
wait_for "the screen after the help" screen_is "$frame"
[ -e "$work/d/A.TXT" ] || fail "the key that closed the help screen deleted a file"

# Space tags A, B and C, one key at a time: the shell throws away a key typed while a
# command runs.
for n in 1 2 3; do
    keys Space
    wait_for "$n tag marks" tag_marks $n
done
frame=$(screen)

# Alt-C to E:\OUT; B.TXT is there already and is kept with N.
keys M-c
wait_for "the copy confirmation" screen_has "You have chosen to COPY ALL TAGGED FILES."
screen_has "Continue?" || fail "no Continue? under the copy confirmation"
keys y
wait_for "the destination field" screen_has "Enter the FULL path, including drive, of the destination directory:"
type_text 'e:\out'
wait_for "the typed destination" screen_has 'E:\OUT'
keys Enter
wait_for "the overwrite question" screen_has "exists.  Overwrite?"
screen_has 'E:\OUT\B.TXT' || fail "the overwrite question does not name E:\\OUT\\B.TXT"
# The progress box names the file in hand below the question.
screen_has "Copying file:" || fail "no progress box under the overwrite question"
# Only N or Y answers it: the other keys are ignored.
keys x Enter N
wait_for "the screen after Alt-C" screen_is "$frame"
same_file "$work/d/A.TXT" "$work/e/OUT/A.TXT"
same_file "$work/d/C.TXT" "$work/e/OUT/C.TXT"
[ "$(cat "$work/e/OUT/B.TXT")" = "old B" ] || fail "B.TXT answered N was overwritten"
[ ! -e "$work/e/OUT/D.TXT" ] || fail "an untagged file was copied"

# Alt-M to E:\DST: the panel is rebuilt without A, B and C; D and E stay, untagged.
keys M-m
wait_for "the move confirmation" screen_has "You have chosen to MOVE ALL TAGGED FILES."
keys y
wait_for "the destination field" screen_has "Enter the FULL path"
type_text 'E:\DST'
keys Enter
wait_for "the panel after Alt-M" screen_lacks "A.TXT"
wait_for "no tag marks" tag_marks 0
screen_has "D.TXT" && screen_has "E.TXT" || fail "the untagged files left the panel"
screen_lacks "Moving file:" || fail "the progress box is still on screen after Alt-M"
for f in A B C; do
    [ -e "$work/e/DST/$f.TXT" ] && [ ! -e "$work/d/$f.TXT" ] || fail "$f.TXT was not moved"
done

# Alt-T tags D and E; Alt-D deletes both, the read-only E too.
keys M-t
wait_for "two tag marks" tag_marks 2
keys M-d
wait_for "the delete confirmation" screen_has "You have chosen to DELETE ALL TAGGED FILES."
keys y
wait_for "the panel after Alt-D" screen_lacks "D.TXT"
wait_for "E.TXT gone from the panel" screen_lacks "E.TXT"
[ -z "$(ls -A "$work/d")" ] || fail "files left on D: $(ls -A "$work/d")"
screen_has 'D:\*.*' || fail "the path line is gone"

keys M-x
expect_exit 0
echo "PASS: Alt-C (one N at the overwrite question), Alt-M, Alt-D and H on screen and on disk"
