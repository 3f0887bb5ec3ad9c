#!/usr/bin/env bash
# End to end: keys that reach the shell together, as a paste, a terminal multiplexer or key
# repeat over a slow link sends them. Every key of a burst typed before a command began is a
# command of its own: Down Down Down Enter enters the fourth directory, Down Space Space
# Space tags three files. Ctrl-J is no Enter: on a directory it does nothing.
# Usage: test_keys_burst.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" tty_queue

copy_shell "$work/bin"
printf '/bin/true\r\n' >"$work/bin/QUORVEL.CFG"
mkdir -p "$work/d/D1" "$work/d/D2" "$work/d/D3" "$work/d/D4"
for f in F1 F2 F3 F4 F5; do echo "$f" >"$work/d/D4/$f.TXT"; done

start_shell QUORVEL_DRIVE_D="$work/d"

# The bar is on D1: Ctrl-J leaves the panel as it is.
before=$(screen)
type_unseen C-j
[ "$(screen)" = "$before" ] || fail "Ctrl-J changed the screen"

keys Down Down Down Enter
wait_for "D:\\D4 after the burst" screen_has 'D:\D4\*.*'
wait_for "the files of D4" screen_has 'F5.TXT'

# In D4 the bar is on the parent entry.
keys Down Space Space Space
wait_for "three tags" tag_marks 3
type_unseen Home  # every key of the burst has been read: no fourth tag comes
tag_marks 3 || fail "the burst tagged $(screen | grep -o '►' | wc -l) files"

keys M-x
expect_exit 0
