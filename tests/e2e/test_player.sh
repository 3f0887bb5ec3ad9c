#!/usr/bin/env bash
# End to end: the built shell in tmux hands files to a real player through quorvel-play.
# P, Alt-P and Ctrl-P each run a logging wrapper that calls the player (xmp with its null
# output on generated modules, or sox's statistics on generated WAV files); the test checks
# that the player loaded exactly the files the shell named, that the screen comes back after
# every run, that Esc in a pause ends Ctrl-P, that a player that fails or is not there leaves
# its message on the screen until a key, and that Alt-X ends the shell with exit code 0.
# Usage: test_player.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" quorvel-play quorvel-makemod

# QUORVEL_E2E_PLAYER=sox picks sox even where xmp is installed.
if [ "${QUORVEL_E2E_PLAYER:-xmp}" = xmp ] && command -v xmp >/dev/null; then
    player=xmp
elif command -v sox >/dev/null; then
    player=sox
else
    echo "SKIP: neither xmp nor sox is installed (scripts/deps.sh installs both)"
    exit 0
fi

# A failure also shows what the player was given.
fail_details() {
    echo "--- player log:"
    cat "$work/log" 2>/dev/null || true
}
# Lines of the player log that are exactly $1 (0 while there is no log).
log_count() { if [ -f "$work/log" ]; then grep -c "^$1\$" "$work/log" || true; else echo 0; fi; }

copy_shell "$work/bin"
mkdir -p "$work/drive"
ln -s "$build/quorvel-play" "$work/qp"

# Three files, one of them with a host name that is no DOS name (blank, quote, dollar): the
# panel shows it under its alias and the player must still get the host name, unchanged.
if [ "$player" = xmp ]; then
    ext=MOD
    for f in A B "it's \$1 song"; do "$build/quorvel-makemod" "$work/drive/$f.$ext" 1; done
    loaded_marker='Module type'
else
    ext=WAV
    for f in A B "it's \$1 song"; do sox -q -n -r 8000 -c 1 "$work/drive/$f.$ext" synth 0.1 sine 440; done
    loaded_marker='^Samples read'
fi
file_a="$work/drive/A.$ext"
file_b="$work/drive/B.$ext"
file_c="$work/drive/it's \$1 song.$ext"

# The wrapper logs each run's arguments, then lets the real player load them.
cat >"$work/log-player" <<EOF
#!/bin/sh
{ echo RUN; for a in "\$@"; do printf 'ARG:%s\n' "\$a"; done; } >>"$work/log"
if [ $player = xmp ]; then
    xmp --nocmd -d null "\$@" >>"$work/player-output" 2>&1
else
    for a in "\$@"; do sox "\$a" -n stat >>"$work/player-output" 2>&1; done
fi
echo END >>"$work/log"
EOF
chmod +x "$work/log-player"
# Two players that fail: one that says why and ends with status 1, and one that is not there.
printf '#!/bin/sh\necho "no sound server" >&2\nexit 1\n' >"$work/fail-player"
chmod +x "$work/fail-player"
printf '%s %s\r\n' "$work/qp" "$work/log-player" "$work/qp" "$work/fail-player" \
    "$work/qp" no-such-player >"$work/bin/QUORVEL.CFG"

# A failed run is held until a key, here for longer than any wait of this test.
start_shell QUORVEL_DRIVE_D="$work/drive" QUORVEL_PLAY_HOLD_MS=60000
wait_for "the first file in the panel" screen_has "A.$ext"

# The arguments of run n, one per line.
run_args() { awk -v n="$1" '/^RUN$/ {r++; next} r == n && /^ARG:/ {print substr($0, 5)}' "$work/log"; }
expect_run() {
    local n=$1
    shift
    local expected
    expected=$(printf '%s\n' "$@")
    [ "$(run_args "$n")" = "$expected" ] || fail "run $n got [$(run_args "$n")], expected [$expected]"
}
ends_logged() { [ "$(log_count END)" -ge "$1" ]; }
frame=$(colours)

# P on the highlighted first file.
keys p
wait_for "the run of P" ends_logged 1
expect_run 1 "$file_a"
wait_for "the screen after P" colours_are "$frame"

# Alt-T tags every file (a mark before each name); Alt-P plays them in one run through the
# list file beside the executable.
list_files() { find "$work/bin" -name '*.lst' | wc -l; }
host_lists() { find "$work/bin" -name '*.lst.host' | wc -l; }
keys M-t
wait_for "the tag marks" tag_marks 3
frame=$(colours)
keys M-p
wait_for "the run of Alt-P" ends_logged 2
expect_run 2 "$file_a" "$file_b" "$file_c"
wait_for "the screen after Alt-P" colours_are "$frame"
[ "$(list_files)" -eq 1 ] || fail "no list file beside the executable after Alt-P"
[ "$(host_lists)" -eq 1 ] || fail "no host list beside the list file after Alt-P"

# Ctrl-P plays them one run each, round and round: Esc, sent once the ring has come back
# to the first file, is read in a pause (the player leaves keys alone) and ends it.
keys C-p
wait_for "the first run of Ctrl-P" ends_logged 3
wait_for "the pause" screen_has "Pausing momentarily...  If you wish to stop playing files, hit ESC now."
wait_for "the ring's second round" ends_logged 6
keys Escape
wait_for "the screen after Ctrl-P" colours_are "$frame"
ring_runs=$(($(log_count RUN) - 2))
ring_files=("$file_a" "$file_b" "$file_c")
for ((i = 0; i < ring_runs; i++)); do expect_run $((i + 3)) "${ring_files[i % 3]}"; done

loaded=$(grep -c "$loaded_marker" "$work/player-output" || true)
[ "$loaded" -eq $((1 + 3 + ring_runs)) ] || fail "the player loaded $loaded files"
# The ring stopped: no run starts after the screen came back.
runs_before=$(log_count RUN)

# A player that fails leaves its last lines on the screen with one line of quorvel-play's,
# until a key brings the shell's screen back.
failures=("$work/fail-player ended with status 1"
    "cannot start no-such-player: No such file or directory")
for i in 0 1; do
    keys "F$((i + 2))"
    wait_for "configuration $((i + 2))" colours_changed_from "$frame"
    frame=$(colours)
    keys p
    wait_for "the line of failed run $((i + 1))" screen_has "quorvel-play: ${failures[i]}"
    [ "$i" = 1 ] || screen_has "no sound server" || fail "the player's own line is gone"
    keys x
    wait_for "the screen after failed run $((i + 1))" colours_are "$frame"
done
keys M-x
expect_exit 0
[ "$(log_count RUN)" -eq "$runs_before" ] || fail "a run started after Esc"
[ "$(list_files)" -eq 0 ] || fail "the list file is still there after the exit"
[ "$(host_lists)" -eq 0 ] || fail "the host list is still there after the exit"
echo "PASS: P, Alt-P and Ctrl-P handed $player exactly the shell's files ($ring_runs ring runs)"
