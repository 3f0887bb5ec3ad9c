#!/usr/bin/env bash
# End to end: the built shell in tmux hands files to a real player through quorvel-play.
# P, Alt-P and Ctrl-P each run a logging wrapper that calls the player (xmp with its null
# output on generated modules, or sox's statistics on generated WAV files); the test checks
# that the player loaded exactly the files the shell named, that the screen comes back after
# every run, that Esc in a pause ends Ctrl-P and that Alt-X ends the shell with exit code 0.
# Usage: test_player.sh BUILD_DIR
set -euo pipefail

build=$(cd "${1:?usage: test_player.sh BUILD_DIR}" && pwd)
for program in quorvel quorvel-play quorvel-makemod; do
    [ -x "$build/$program" ] || { echo "FAIL: $build/$program is missing"; exit 1; }
done
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 0; }
# QUORVEL_E2E_PLAYER=sox picks sox even where xmp is installed.
if [ "${QUORVEL_E2E_PLAYER:-xmp}" = xmp ] && command -v xmp >/dev/null; then
    player=xmp
elif command -v sox >/dev/null; then
    player=sox
else
    echo "SKIP: neither xmp nor sox is installed (scripts/deps.sh installs both)"
    exit 0
fi

# A short directory: the configuration line holds two paths in it and may not pass 75
# characters, whatever the build directory's path is.
work=$(mktemp -d /tmp/qp.XXXXXX)
socket="quorvel-e2e-player-$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- screen:"
    tmux -L "$socket" capture-pane -p -t quorvel 2>/dev/null || true
    echo "--- player log:"
    cat "$work/log" 2>/dev/null || true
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
screen_has() { tmux -L "$socket" capture-pane -p -t quorvel | grep -qF -- "$1"; }
# Lines of the player log that are exactly $1 (0 while there is no log).
log_count() { if [ -f "$work/log" ]; then grep -c "^$1\$" "$work/log" || true; else echo 0; fi; }
keys() { tmux -L "$socket" send-keys -t quorvel "$@"; }

# The shell reads QUORVEL.CFG and writes its list file beside its own executable, so it runs
# from a copy in the work directory.
mkdir -p "$work/bin" "$work/drive"
cp "$build/quorvel" "$work/bin/quorvel"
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
printf '%s %s\r\n' "$work/qp" "$work/log-player" >"$work/bin/QUORVEL.CFG"

tmux -L "$socket" -f /dev/null new-session -d -s quorvel -x 80 -y 25 \
    "env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 QUORVEL_DRIVE_D='$work/drive' \
     '$work/bin/quorvel' 'D:\\'; echo \"EXIT=\$?\" >'$work/exit'; sleep 30"
wait_for "the main screen" screen_has "Quorvel v1.3"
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
# The screen with its colours, so the bar counts too.
capture() { tmux -L "$socket" capture-pane -e -p -t quorvel; }
screen_is_frame() { [ "$(capture)" = "$frame" ]; }
ends_logged() { [ "$(log_count END)" -ge "$1" ]; }
frame=$(capture)

# P on the highlighted first file.
keys p
wait_for "the run of P" ends_logged 1
expect_run 1 "$file_a"
wait_for "the screen after P" screen_is_frame

# Alt-T tags every file (a mark before each name); Alt-P plays them in one run through the
# list file beside the executable.
tag_marks() { [ "$(tmux -L "$socket" capture-pane -p -t quorvel | grep -o '►' | wc -l)" -eq 3 ]; }
list_files() { find "$work/bin" -name '*.lst' | wc -l; }
keys M-t
wait_for "the tag marks" tag_marks
frame=$(capture)
keys M-p
wait_for "the run of Alt-P" ends_logged 2
expect_run 2 "$file_a" "$file_b" "$file_c"
wait_for "the screen after Alt-P" screen_is_frame
[ "$(list_files)" -eq 1 ] || fail "no list file beside the executable after Alt-P"

# Ctrl-P plays them one run each, round and round: Esc, sent once the ring has come back
# to the first file, is read in a pause (the player leaves keys alone) and ends it.
keys C-p
wait_for "the first run of Ctrl-P" ends_logged 3
wait_for "the pause" screen_has "Pausing momentarily...  If you wish to stop playing files, hit ESC now."
wait_for "the ring's second round" ends_logged 6
keys Escape
wait_for "the screen after Ctrl-P" screen_is_frame
ring_runs=$(($(log_count RUN) - 2))
ring_files=("$file_a" "$file_b" "$file_c")
for ((i = 0; i < ring_runs; i++)); do expect_run $((i + 3)) "${ring_files[i % 3]}"; done

loaded=$(grep -c "$loaded_marker" "$work/player-output" || true)
[ "$loaded" -eq $((1 + 3 + ring_runs)) ] || fail "the player loaded $loaded files"
# The ring stopped: no run starts after the screen came back.
runs_before=$(log_count RUN)
keys M-x
wait_for "the exit" test -s "$work/exit"
[ "$(cat "$work/exit")" = "EXIT=0" ] || fail "exit status: $(cat "$work/exit")"
[ "$(log_count RUN)" -eq "$runs_before" ] || fail "a run started after Esc"
[ "$(list_files)" -eq 0 ] || fail "the list file is still there after the exit"
echo "PASS: P, Alt-P and Ctrl-P handed $player exactly the shell's files ($ring_runs ring runs)"
