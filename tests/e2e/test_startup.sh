#!/usr/bin/env bash
# End to end: starting and leaving the built shell in a real terminal (tmux, 80 x 25, UTF-8).
# "/?" prints the usage text as plain lines and ends with exit code 0, and so does a start
# without a configuration file; a real start shows the main screen, and Alt-X gives the
# terminal back as it was, with exit code 0.
# Usage: test_startup.sh BUILD_DIR
set -euo pipefail

build=$(cd "${1:?usage: test_startup.sh BUILD_DIR}" && pwd)
[ -x "$build/quorvel" ] || { echo "FAIL: $build/quorvel is missing"; exit 1; }
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 0; }

work=$(mktemp -d /tmp/qs.XXXXXX)
socket="quorvel-e2e-startup-$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

session=none
screen() { tmux -L "$socket" capture-pane -p -t "$session"; }
fail() {
    echo "FAIL: $*"
    echo "--- screen:"
    screen 2>/dev/null || true
    exit 1
}
# Polls (at most about ten seconds) until the command succeeds.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 1 200); do
        if "$@"; then return 0; fi
        sleep 0.05
    done
    fail "timed out waiting for $what"
}
screen_has() { screen | grep -qF -- "$1"; }
screen_lacks() { ! screen_has "$1"; }
row() { screen | sed -n "$1p"; }
row_is() { [ "$(row "$1")" = "$2" ]; }
keys() { tmux -L "$socket" send-keys -t "$session" "$@"; }
# Runs the program with these arguments in a new tmux session of its own, between two
# marker lines; its exit code goes to $work/exit.
runs=0
run_in_terminal() {
    runs=$((runs + 1))
    session="run$runs"
    rm -f "$work/exit"
    {
        echo 'echo before-the-shell'
        printf '%q ' "$@"
        echo
        echo "echo \"EXIT=\$?\" >'$work/exit'"
        echo 'echo after-the-shell'
        echo 'sleep 30'
    } >"$work/run$runs.sh"
    tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 80 -y 25 \
        "env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 QUORVEL_DRIVE_D='$work/d' \
         bash '$work/run$runs.sh'"
}
exit_code_is() { [ -f "$work/exit" ] && [ "$(cat "$work/exit")" = "EXIT=$1" ]; }

# The shell reads QUORVEL.CFG beside its own executable, so it runs from a copy.
mkdir -p "$work/bin" "$work/bare" "$work/d/MUSIC"
cp "$build/quorvel" "$work/bin/quorvel"
cp "$build/quorvel" "$work/bare/quorvel"
printf '; players\r\n/bin/true --quiet\r\n' >"$work/bin/QUORVEL.CFG"
printf 'x' >"$work/d/SONG.MOD"

usage='
Quorvel v1.3

Usage:
------

QUORVEL <options> <directory to begin in> <options>

Options:
--------
/? or ? = this help message.
/NE = do not allow EMS usage.'

# /? outside a terminal: exactly the usage lines, nothing else on standard output.
set +e
out=$(TERM=xterm-256color "$work/bin/quorvel" /? </dev/null)
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "/? ended with exit code $rc"
[ "$out" = "$usage" ] || fail "/? printed: $out"

# /? in a terminal: plain lines under the prompt, no full screen.
run_in_terminal "$work/bin/quorvel" "/?"
wait_for "the end of /?" exit_code_is 0
wait_for "the line after" screen_has "after-the-shell"
row_is 1 "before-the-shell" || fail "the usage text did not follow the earlier output"
row_is 3 "Quorvel v1.3" || fail "row 3 is not the version line"
screen_has "/NE = do not allow EMS usage." || fail "the usage text is incomplete"

# No configuration file: the message names the expected file, exit code 0.
run_in_terminal "$work/bare/quorvel"
wait_for "the end of the start without a configuration file" exit_code_is 0
wait_for "the line after" screen_has "after-the-shell"
screen_has "You need the configuration file 'QUORVEL.CFG' in the QUORVEL.EXE directory." ||
    fail "the missing-configuration message is missing"
screen_has "QUORVEL.CFG)" || fail "the expected path is not shown"

# A real start on D:\: the main screen.
run_in_terminal "$work/bin/quorvel" 'D:\'
wait_for "the main screen" screen_has "Quorvel v1.3"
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
wait_for "the exit" exit_code_is 0
wait_for "the line after" screen_has "after-the-shell"
row_is 1 "before-the-shell" || fail "the terminal was not given back as it was"
screen_lacks "Quorvel v1.3" || fail "the shell's screen stayed on the terminal"
echo "PASS"
