#!/usr/bin/env bash
# End to end: host text at start-up in a UTF-8 terminal. A start directory named in UTF-8 on
# the command line or in a UTF-8 QUORVEL.CFG opens the panel; a player path and arguments in
# UTF-8 show on row 24 as written and reach the player as the bytes written; a program
# folder with a non-ASCII name prints its stop message as UTF-8, and an argument holding a
# byte that 8-bit terminals take for a control sequence is never echoed as that byte.
# Usage: test_host_text.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" tty_queue

drive_c="QUORVEL_DRIVE_C=$work/c"
mkdir -p "$work/c/ÉDIR" "$work/c/josé"
printf 'x' >"$work/c/ÉDIR/SONG.MOD"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >%q\n' "$work/log" >"$work/c/josé/play"
chmod +x "$work/c/josé/play"
copy_shell "$work/c/BIN"
copy_shell "$work/c/ÉBIN"

# A lower-case é on the command line names the folder ÉDIR.
printf '/bin/true\r\n' >"$work/c/BIN/QUORVEL.CFG"
run_in_terminal "$drive_c" "$work/c/BIN/quorvel" 'c:\édir'
wait_for "the panel on C:\\ÉDIR" screen_has 'C:\ÉDIR\*.*'
screen_has "SONG.MOD" || fail "the folder's file is not listed"
keys M-x
expect_exit 0 "Alt-X"

# A UTF-8 configuration: its start directory opens, its player line shows as written and
# the player gets the bytes written.
printf 'DEFAULT_DIRECTORY=C:\\ÉDIR\r\n%s -é\r\n' "$work/c/josé/play" >"$work/c/BIN/QUORVEL.CFG"
run_in_terminal "$drive_c" "$work/c/BIN/quorvel"
wait_for "the panel on C:\\ÉDIR" screen_has 'C:\ÉDIR\*.*'
row 24 | grep -qF " $work/c/josé/play -é" || fail "row 24 shows: $(row 24)"
type_unseen Down
keys p
wait_for "the player's run" test -s "$work/log"
[ "$(cat "$work/log")" = "$(printf '%s\n' '-é' "$work/c/ÉDIR/SONG.MOD")" ] ||
    fail "the player got: $(cat "$work/log")"
keys M-x
expect_exit 0 "Alt-X"

# Start-up messages are UTF-8 text: a program folder ÉBIN without a configuration.
set +e
out=$(env "$drive_c" LC_ALL=C.UTF-8 "$work/c/ÉBIN/quorvel" </dev/null)
set -e
[[ "$out" == *"(C:\\ÉBIN\\QUORVEL.CFG)" ]] || fail "the stop message printed: $out"

# A byte 0x9B (a control-sequence introducer to an 8-bit terminal) is never echoed.
set +e
out=$(env "$drive_c" LC_ALL=C.UTF-8 "$work/c/BIN/quorvel" $'D:\\\x9b2J' </dev/null)
set -e
[ "$out" = $'\nD:\\_2J\\ is an invalid directory.' ] || fail "the message printed: $out"
echo "PASS: test_host_text"
