#!/usr/bin/env bash
# End to end: the shell's hold on the terminal around what others do to it. A player that
# leaves insert mode, a scroll region with origin mode, mouse reporting, application keys
# and no autowrap on: the shell puts them back and shows its screen whole, and they are off
# after Alt-X too. A stop (SIGTSTP) gives the terminal back, a continue takes it again and
# repaints; keys work as before. SIGTERM during a player run reaches the player, which is
# waited for, and the terminal is put back before the shell ends. SIGHUP, SIGTERM, SIGINT
# or SIGQUIT after Alt-P leave no list file behind.
# Usage: test_session.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@"

copy_shell "$work/bin"
mkdir -p "$work/d"
echo song >"$work/d/A.MOD"
echo song >"$work/d/B.MOD"

cat >"$work/leftover" <<'EOF'
#!/bin/sh
printf '\033[4h\033[5;10r\033[?6h\033[?1000h\033[?1h\033=\033[?7l\033[?2004h' >/dev/tty
EOF
# Holds until its TERM (at most ten seconds), with insert mode left on.
cat >"$work/holder" <<EOF
#!/bin/sh
trap 'echo TERM >>"$work/log"; exit 0' TERM
echo \$\$ >"$work/holder.pid"
printf '\033[4h' >/dev/tty
for _ in \$(seq 1 200); do sleep 0.05; done
echo TIMEOUT >>"$work/log"
EOF
chmod +x "$work/leftover" "$work/holder"
printf '%s\r\n%s\r\n' "$work/leftover" "$work/holder" >"$work/bin/QUORVEL.CFG"

pane() { tmux -L "$socket" display -p -t "$session" "$1"; }
flags() {
    pane 'insert=#{insert_flag} origin=#{origin_flag} region=#{scroll_region_upper}-#{scroll_region_lower} mouse=#{mouse_standard_flag}#{mouse_any_flag} keys=#{keypad_cursor_flag}#{keypad_flag} wrap=#{wrap_flag}'
}
clean_flags='insert=0 origin=0 region=0-24 mouse=00 keys=00 wrap=1'
flags_clean() { [ "$(flags)" = "$clean_flags" ]; }
tty_modes() { stty -F "$(pane '#{pane_tty}')" -a; }
tty_raw() { tty_modes | grep -q -- '-icanon' && tty_modes | grep -q -- '-echo '; }
tty_cooked() { tty_modes | grep -q ' icanon' && tty_modes | grep -q ' echo '; }
in_alternate() { [ "$(pane '#{alternate_on}')" = 1 ]; }
in_normal() { [ "$(pane '#{alternate_on}')" = 0 ]; }
fail_details() { echo "--- pane: $(flags)"; }

start_shell QUORVEL_DRIVE_D="$work/d"
wait_for "the panel" screen_has "B.MOD"
main=$(colours)

# The player's modes are put back and the screen shown whole, as it was.
keys p
wait_for "the modes put back" flags_clean
wait_for "the screen as before the run" colours_are "$main"

# Stopped, the terminal is the user's; a job-control shell sets its own modes meanwhile.
shell=$(shell_process)
kill -TSTP "$shell"
wait_for "the user's screen" in_normal
wait_for "the user's modes" tty_cooked
stty -F "$(pane '#{pane_tty}')" sane
kill -CONT "$shell"
wait_for "full screen again" in_alternate
wait_for "raw mode again" tty_raw
wait_for "the screen repainted" colours_are "$main"
keys Down
wait_for "the bar on B.MOD" colours_changed_from "$main"

keys M-x
expect_exit 0
flags_clean || fail "modes left on after Alt-X: $(flags)"

# SIGTERM while the player holds: the player gets it, the shell waits, then ends with the
# terminal put back.
rm -f "$work/log"
start_shell QUORVEL_DRIVE_D="$work/d"
keys F2
wait_for "configuration 2" screen_has "Current Configuration (#2)"
keys p
wait_for "the player's start" test -s "$work/holder.pid"
kill -TERM "$(shell_process)"
expect_exit 143 "the end of the shell"
[ "$(cat "$work/log")" = TERM ] || fail "the player's log: $(cat "$work/log")"
! kill -0 "$(cat "$work/holder.pid")" 2>/dev/null || fail "the player still runs"
flags_clean || fail "modes left on after SIGTERM: $(flags)"
tty_cooked || fail "the terminal is not in the user's modes: $(tty_modes)"

# A signal that ends the shell after Alt-P erases the list file and its host list (the
# tagged files' host paths) beside the program, as Alt-X does.
run_files() { find "$work/bin" \( -name '*.lst' -o -name '*.lst.host' \) | wc -l; }
both_run_files() { [ "$(run_files)" -eq 2 ]; }
for sig in HUP TERM INT QUIT; do
    rm -f "$work/exit"
    start_shell QUORVEL_DRIVE_D="$work/d"
    wait_for "the panel" screen_has "B.MOD"
    keys M-t
    wait_for "the tags" tag_marks 2
    main=$(colours)
    keys M-p
    wait_for "the list file and its host list" both_run_files
    wait_for "the screen after Alt-P" colours_are "$main"
    kill -"$sig" "$(shell_process)"
    wait_for "the end of the shell on SIG$sig" test -s "$work/exit"
    [ "$(run_files)" -eq 0 ] || fail "SIG$sig left the list files: $(find "$work/bin" -name '*.lst*')"
done
