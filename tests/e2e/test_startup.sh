#!/usr/bin/env bash
# End to end: starting and leaving the built shell in a real terminal (tmux, 80 x 25, UTF-8).
# "/?" and --help print the usage text as plain lines and end with exit code 0, --version
# the name and version; so does a start without a configuration file; a real start shows
# the main screen, and Alt-X gives the terminal back as it was, with exit code 0. Down, PgDn
# and End move the bar over a directory of 60 entries.
# Usage: test_startup.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@"

# Every run in the terminal has drive D:.
drive_d="QUORVEL_DRIVE_D=$work/d"

copy_shell "$work/bin"
copy_shell "$work/bare"
mkdir -p "$work/d/MUSIC"
printf '; players\r\n/bin/true --quiet\r\n' >"$work/bin/QUORVEL.CFG"
printf 'x' >"$work/d/SONG.MOD"
for i in $(seq -w 1 59); do printf 'x' >"$work/d/MUSIC/F$i.MOD"; done

usage='
Quorvel v1.3

Usage:
------

QUORVEL <options> <directory to begin in> <options>

Options:
--------
/? or ? = this help message.
/NE = do not allow EMS usage.
--help = this help message.  --version = the name and version.

'
usage+="Directories are DOS paths: QUORVEL_DRIVE_D=/media/music quorvel 'D:\\MODULES'"

# /?, --help and --version outside a terminal: exactly their lines, nothing else on
# standard output.
expect_output() {
    local out rc
    set +e
    out=$(TERM=xterm-256color "$work/bin/quorvel" "$1" </dev/null)
    rc=$?
    set -e
    [ "$rc" -eq 0 ] || fail "$1 ended with exit code $rc"
    [ "$out" = "$2" ] || fail "$1 printed: $out"
}
expect_output /? "$usage"
expect_output --help "$usage"
expect_output --version "Quorvel v1.3"

# /? in a terminal: plain lines under the prompt, no full screen.
run_in_terminal "$drive_d" "$work/bin/quorvel" "/?"
expect_exit 0 "the end of /?"
wait_for "the line after" screen_has "after-the-shell"
row_is 1 "before-the-shell" || fail "the usage text did not follow the earlier output"
row_is 3 "Quorvel v1.3" || fail "row 3 is not the version line"
screen_has "/NE = do not allow EMS usage." || fail "the usage text is incomplete"

# No configuration file: the message names the expected file, exit code 0.
run_in_terminal "$drive_d" "$work/bare/quorvel"
expect_exit 0 "the end of the start without a configuration file"
wait_for "the line after" screen_has "after-the-shell"
screen_has "You need the configuration file 'QUORVEL.CFG' in the QUORVEL.EXE directory." ||
    fail "the missing-configuration message is missing"
screen_has "QUORVEL.CFG)" || fail "the expected path is not shown"

# A real start on D:\: the main screen.
start_shell "$drive_d"
wait_for "the files in the panel" screen_has "SONG.MOD"
row_is 1 "╔══════════════════════════╦═══════════════════════╦═══════════════════════════╗" ||
    fail "row 1 is not the top frame"
row_is 2 "║  H = Help, Alt-X = Quit  ║Quorvel v1.3           ║  F-Keys to choose config  ║" ||
    fail "row 2 is not the title strip"
row_is 3 "╠══════════════════════════╩═══════════════════════╩═══════════════════════════╣" ||
    fail "row 3 is not the header box's edge"
row 4 | grep -q '^║ D:\\\*\.\* *║$' || fail "row 4 is not the path line"
row_is 5 "╠══════════════════════════════════════════════════════════════════════════════╣" ||
    fail "row 5 is not the header box's bottom edge"
row_is 23 "║                          Current Configuration (#1)                          ║" ||
    fail "row 23 is not the configuration number"
row_is 24 "║  /bin/true --quiet                                                           ║" ||
    fail "row 24 is not the configuration line"
row_is 25 "╚══════════════════════════════════════════════════════════════════════════════╝" ||
    fail "row 25 is not the bottom frame"
[ -f "$work/exit" ] && fail "the shell ended by itself"

# Alt-X: the terminal as it was, exit code 0.
keys M-x
expect_exit 0
wait_for "the line after" screen_has "after-the-shell"
row_is 1 "before-the-shell" || fail "the terminal was not given back as it was"
screen_lacks "Quorvel v1.3" || fail "the shell's screen stayed on the terminal"

# The bar (white on cyan) on row $1 of the screen, over the slot that begins with $2, and no
# other bar in the panel.
bar_at() {
    local panel
    panel=$(colours | sed -n '7,20p')
    [ "$(grep -o $'\e\\[46m' <<<"$panel" | wc -l)" -eq 1 ] &&
        colours | sed -n "$1p" | grep -qF $'\e[46m'" $2"
}

# D:\MUSIC: the parent entry and F01.MOD to F59.MOD, 60 entries, 42 on a page.
run_in_terminal "$drive_d" "$work/bin/quorvel" 'D:\MUSIC'
wait_for "the bar on the parent entry" bar_at 7 ".."
keys Down
wait_for "Down: the bar on F01.MOD" bar_at 8 "F01.MOD"
keys PageDown
wait_for "PgDn: the bar at the foot of column 1, F13.MOD" bar_at 20 "F13.MOD"
keys PageDown
wait_for "PgDn: the bar at the foot of column 2, F27.MOD" bar_at 20 "F27.MOD"
row 7 | grep -q "^║║ \.\. " || fail "PgDn moved the page"
keys End
wait_for "End: the bar in the last slot on F59.MOD" bar_at 20 "F59.MOD"
row 7 | grep -q "^║║ F18\.MOD " || fail "End did not open the page with F18.MOD"
row 20 | grep -q "║ F59\.MOD  *1  *║║$" || fail "F59.MOD is not in the last slot"
keys M-x
expect_exit 0 "the end of the run with the bar keys"
echo "PASS"
