#!/usr/bin/env bash
# End to end, cell for cell: the play keys of the built shell in tmux (80 x 25, UTF-8,
# xterm-256color) with a real player, xmp with its null output, behind quorvel-play as the
# first configuration. P in either case, Alt-P with two tagged files and Ctrl-P: each run
# gets exactly the files the keys name, the pause of Ctrl-P is drawn on a cleared screen,
# Esc in it ends the ring, and after every run the screen is back as it was, all 2000
# cells, with the cursor hidden; a configuration whose player is not there runs nothing and
# leaves the screen as it was. Alt-X erases the list file. The screens are those of the same
# shell on the headless console, which gets the keys that do not start a run (and the one
# key that the shell carries out after a run); the pause is drawn here.
# Usage: test_keys_play.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" screen_cells screen_dump quorvel-play quorvel-makemod tty_queue
source "$(dirname "${BASH_SOURCE[0]}")/nine_players.sh"
command -v xmp >/dev/null || { echo "SKIP: xmp is not installed (scripts/deps.sh installs it)"; exit 0; }

fail_details() {
    echo "--- player log:"
    cat "$work/log" 2>/dev/null || true
}
log_count() { if [ -f "$work/log" ]; then grep -c "^$1\$" "$work/log" || true; else echo 0; fi; }
ends_logged() { [ "$(log_count END)" -ge "$1" ]; }
# The arguments of run n, one per line: the configuration's, then the files.
run_args() { awk -v n="$1" '/^RUN$/ {r++; next} r == n && /^ARG:/ {print substr($0, 5)}' "$work/log"; }
expect_run() {
    local n=$1 expected
    shift
    expected=$(printf '%s\n' --nocmd -d null "$@")
    [ "$(run_args "$n")" = "$expected" ] || fail "run $n got [$(run_args "$n")], expected [$expected]"
}

# Esc in a pause ends the ring of Ctrl-P. xmp throws away keys typed before its run ends:
# an Esc that misses the pause is lost, and is sent again after a while.
stop_ring() {
    for _ in 1 2 3 4 5; do
        keys Escape
        screen_matches video "$work/mirror.screen" 40 && return 0
    done
    return 0  # the caller's expect_screen tells what is on the screen
}

# The pause between the runs of Ctrl-P: a cyan frame on rows 12 to 14 of a cleared screen,
# its line of text inside.
pause_layout() {
    echo "clear"
    echo "box 5 12 77 14 3 0"
    echo "any 6 13 76 13"
}

copy_shell "$work/bin"
nine_players_config
mkdir -p "$work/d/SUB" "$work/e"
for f in A B C; do "$build/quorvel-makemod" "$work/d/$f.MOD" 1; done

start_walk "$work/bin/quorvel" QUORVEL_DRIVE_D="$work/d" QUORVEL_DRIVE_E="$work/e"
cursor_hidden || fail "the cursor shows on the main screen"

# p on A.MOD: one run with its host path; the screen comes back as it was. Of two Down keys
# typed during the run (once xmp is done) the shell throws the first away when the command
# ends and carries out the second.
press Down "the bar on A.MOD"
touch "$work/hold"
keys p
wait_for "xmp's run for p" grep -qsx PLAYED "$work/log"
keys Down
keys Down
rm "$work/hold"
wait_for "the end of the run of p" ends_logged 1
expect_run 1 "$work/d/A.MOD"
to_mirror key Down
expect_video "the screen after p, the bar one entry on"
bar_on B.MOD || fail "the bar is not on B.MOD"
cursor_hidden || fail "the cursor shows after the run"

# Space tags A.MOD and C.MOD (the last entry: its mark inside the bar); P plays C.MOD.
press Up "the bar back on A.MOD"
press Space "A.MOD tagged"
press Down "the bar on C.MOD"
press Space "C.MOD tagged"
keys P
wait_for "the run of P" ends_logged 2
expect_run 2 "$work/d/C.MOD"
expect_video "the screen after P"

# Alt-P: one run with both tagged files, through the list file beside the executable (a
# line per file, then an empty line).
keys M-p
wait_for "the run of Alt-P" ends_logged 3
expect_run 3 "$work/d/A.MOD" "$work/d/C.MOD"
expect_video "the screen after Alt-P"
list=$(find "$work/bin" -name '*.lst')
[ "$(printf 'D:\\A.MOD\r\nD:\\C.MOD\r\n\r\n')" = "$(cat "$list")" ] ||
    fail "the list file holds: $(od -c "$list" | head -5)"

# Ctrl-P: the tagged files one run each, round and round, the pause between runs on a
# cleared screen. Esc, sent in a pause once the ring has come round to A.MOD again, ends it.
keys C-p
expect_screen "the pause after the first run of Ctrl-P" "$(pause_layout)"
cursor_hidden || fail "the cursor shows in the pause"
wait_for "the ring's second round" ends_logged 6
expect_screen "a pause of the second round" "$(pause_layout)"
stop_ring
expect_video "the screen after Ctrl-P"
cursor_hidden || fail "the cursor shows after Ctrl-P"
ring=$(($(log_count RUN) - 3))
for ((i = 0; i < ring; i++)); do
    if ((i % 2 == 0)); then expect_run $((i + 4)) "$work/d/A.MOD"; else expect_run $((i + 4)) "$work/d/C.MOD"; fi
done
loaded=$(grep -c 'Module type' "$work/player-output" || true)
[ "$loaded" -eq $((4 + ring)) ] || fail "xmp loaded $loaded modules, not the $((4 + ring)) the runs named"

runs=$(log_count RUN)

# Configuration 2 names a player that is not there: P ends at once with the screen as it
# was, and Ctrl-P goes round its pauses until Esc.
press F2 "configuration 2"
unchanged P
keys C-p
expect_screen "a pause of Ctrl-P with no player" "$(pause_layout)"
stop_ring
expect_video "the screen after Ctrl-P with no player"
press F1 "configuration 1 again"

quit_walk
[ "$(log_count RUN)" -eq "$runs" ] || fail "a run started after Esc"
[ -z "$(find "$work/bin" -name '*.lst')" ] || fail "the list file is still there after the exit"
echo "PASS: P, Alt-P and Ctrl-P ($ring ring runs) with xmp, the screen back cell for cell"
