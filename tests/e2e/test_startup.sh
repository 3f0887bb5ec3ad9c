#!/usr/bin/env bash
# End to end: starting the built shell in a real terminal (tmux, 80 x 25, UTF-8). "/?" and
# --help print the usage text as plain lines and end with exit code 0, --version the name
# and version; so does a start without a configuration file; the user's own configuration
# comes before the program folder's; a start with a directory opens the panel there. The main screen, the bar keys and Alt-X: test_keys_panel.sh.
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
-h or --help = this help message.  --version = the name and version.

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
expect_output -h "$usage"
# One argument is one word, blanks and all: no DOS path holds a blank.
expect_output 'my music' $'\nMY MUSIC\\ is an invalid directory.'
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

# The user's own configuration is read first, even where the program folder has none.
mkdir -p "$XDG_CONFIG_HOME/quorvel"
printf '\xEF\xBB\xBF; my players\r\n/bin/true --user\r\n' >"$XDG_CONFIG_HOME/quorvel/QUORVEL.CFG"
for program in bare bin; do
    run_in_terminal "$drive_d" "$work/$program/quorvel" 'D:\'
    wait_for "the main screen of $program with the user's configuration" screen_has "/bin/true --user"
    keys M-x
    expect_exit 0
done
rm -r "$XDG_CONFIG_HOME/quorvel"

# D:\MUSIC given: the panel opens there, the bar on the parent entry.
run_in_terminal "$drive_d" "$work/bin/quorvel" 'D:\MUSIC'
wait_for "the bar on the parent entry" bar_on '\.\.'
row 4 | grep -q '^║ D:\\MUSIC\\\*\.\* *║$' || fail "row 4 is not the path line of D:\\MUSIC"
keys M-x
expect_exit 0 "the end of the run in D:\\MUSIC"
echo "PASS"
