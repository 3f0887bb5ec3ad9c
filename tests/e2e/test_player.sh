#!/usr/bin/env bash
# End to end: the built shell in tmux hands files to a real player through quorvel-play.
# Alt-P runs a logging wrapper that calls the player (xmp with its null output on generated
# modules, or sox's statistics on generated WAV files) on every file, one of them with a host
# name that is no DOS name; the test checks that the player loaded exactly the host files,
# that the screen comes back after the run, that a player that fails or is not there leaves
# its message on the screen until a key, and that Alt-X ends the shell with exit code 0 and
# removes the list file and its host list. P and Ctrl-P with xmp: test_keys_play.sh.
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
printf '#!/bin/sh\necho FAILED >>"%s"\necho "no sound server" >&2\nexit 1\n' "$work/log" >"$work/fail-player"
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

# Alt-T tags every file (a mark before each name); Alt-P plays them in one run through the
# list file beside the executable.
list_files() { find "$work/bin" -name '*.lst' | wc -l; }
host_lists() { find "$work/bin" -name '*.lst.host' | wc -l; }
keys M-t
wait_for "the tag marks" tag_marks 3
frame=$(colours)
keys M-p
wait_for "the run of Alt-P" ends_logged 1
expect_run 1 "$file_a" "$file_b" "$file_c"
wait_for "the screen after Alt-P" colours_are "$frame"
[ "$(list_files)" -eq 1 ] || fail "no list file beside the executable after Alt-P"
[ "$(host_lists)" -eq 1 ] || fail "no host list beside the list file after Alt-P"

loaded=$(grep -c "$loaded_marker" "$work/player-output" || true)
[ "$loaded" -eq 3 ] || fail "the player loaded $loaded files"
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

# Under Ctrl-P, the Esc that ends the hold of a failed run is left for the shell's pause,
# which stops the ring: one run, and the screen back.
keys F2
wait_for "configuration 2 again" colours_changed_from "$frame"
frame=$(colours)
failed_before=$(log_count FAILED)
keys C-p
wait_for "the held line of the ring's run" screen_has "quorvel-play: $work/fail-player ended with status 1"
keys Escape
wait_for "the screen after Esc at the held failure" colours_are "$frame"
[ "$(log_count FAILED)" -eq $((failed_before + 1)) ] ||
    fail "the ring ran $(($(log_count FAILED) - failed_before)) times after Esc at the hold"
keys M-x
expect_exit 0
[ "$(log_count RUN)" -eq "$runs_before" ] || fail "a failed configuration ran the player"
[ "$(list_files)" -eq 0 ] || fail "the list file is still there after the exit"
[ "$(host_lists)" -eq 0 ] || fail "the host list is still there after the exit"
echo "PASS: Alt-P handed $player exactly the shell's files; failed runs held on the screen"
