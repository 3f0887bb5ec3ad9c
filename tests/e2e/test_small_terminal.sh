#!/usr/bin/env bash
# End to end: keys typed while the terminal is too small to show the screen act on nothing.
# At 80 x 24 the shell shows only the request to enlarge the terminal; Down Down Down, then
# "study" (D and y: delete A.DAT), "ready" and Enter (R: rename AB.DAT to EADY) are read
# and thrown away. At 80 x 25 the main screen is back as it was, both files untouched, and
# the next key acts.
# Usage: test_small_terminal.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" tty_queue

copy_shell "$work/bin"
printf '/bin/true\r\n' >"$work/bin/QUORVEL.CFG"
mkdir -p "$work/d"
for f in 1 2 3 A AB; do echo "$f" >"$work/d/$f.DAT"; done

start_shell QUORVEL_DRIVE_D="$work/d"
wait_for "the files" screen_has 'AB.DAT'
before=$(colours)

tmux -L "$socket" set-option -t "$session" window-size manual >/dev/null
tmux -L "$socket" resize-window -t "$session" -x 80 -y 24
wait_for "the request to enlarge the terminal" \
    screen_has 'Please enlarge the terminal to at least 80 columns and 25 rows.'
type_unseen Down Down Down s t u d y r e a d y Enter

tmux -L "$socket" resize-window -t "$session" -x 80 -y 25
wait_for "the main screen" screen_has 'Quorvel v1.3'
[ -e "$work/d/A.DAT" ] || fail "A.DAT was deleted by keys typed at 80 x 24"
[ -e "$work/d/AB.DAT" ] && [ ! -e "$work/d/EADY" ] || fail "AB.DAT was renamed by keys typed at 80 x 24"
wait_for "the main screen as it was" colours_are "$before"

# The keys typed now act: D asks about the file under the bar, 1.DAT; n keeps it.
keys d
wait_for "the delete confirmation" screen_has "Are you sure?"
screen_has "DELETING the file:  1.DAT" || fail "the confirmation names another file"
keys n
wait_for "the main screen after n" colours_are "$before"
keys M-x
expect_exit 0
