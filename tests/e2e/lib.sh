# What the end-to-end scripts share, sourced right after `set -euo pipefail`: the checks on
# the build, a work directory and a tmux server of the script's own (both removed on exit),
# the runs of the built shell in an 80 x 25 UTF-8 terminal, and the helpers that read the
# screen and type keys. The scripts poll with a bounded timeout; nothing sleeps a fixed time.

# e2e_begin BUILD_DIR [PROGRAM...]: sets build, work and socket. The build must hold quorvel
# and the programs named; without tmux the script is skipped. The work directory's path is
# kept short: a configuration line may hold paths in it and may not pass 75 characters.
e2e_begin() {
    local script program
    script=$(basename "$0" .sh)
    build=$(cd "${1:?usage: $script.sh BUILD_DIR}" && pwd)
    shift
    for program in quorvel "$@"; do
        [ -x "$build/$program" ] || { echo "FAIL: $build/$program is missing"; exit 1; }
    done
    command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 0; }
    work=$(mktemp -d /tmp/qe.XXXXXX)
    socket="quorvel-e2e-${script#test_}-$$"
    trap e2e_cleanup EXIT
}

# Read-only files the scripts made, or the shell moved, must not keep rm from the work
# directory.
e2e_cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}

session=none
screen() { tmux -L "$socket" capture-pane -p -t "$session"; }
# The screen with its colours: a bar move changes only colours.
colours() { tmux -L "$socket" capture-pane -p -e -t "$session"; }

# What a script adds to the report of a failure, after the screen.
fail_details() { :; }
fail() {
    echo "FAIL: $*"
    echo "--- screen:"
    screen 2>/dev/null || true
    fail_details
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
screen_is() { [ "$(screen)" = "$1" ]; }
colours_are() { [ "$(colours)" = "$1" ]; }
colours_changed_from() { [ "$(colours)" != "$1" ]; }
row() { screen | sed -n "$1p"; }
row_is() { [ "$(row "$1")" = "$2" ]; }
# The tag marks in the panel number exactly $1.
tag_marks() { [ "$(screen | grep -o '►' | wc -l)" -eq "$1" ]; }

keys() { tmux -L "$socket" send-keys -t "$session" "$@"; }
type_text() { tmux -L "$socket" send-keys -t "$session" -l "$1"; }

# The shell reads QUORVEL.CFG (and writes its list file) beside its own executable, so it
# runs from a copy in directory $1 of the work directory.
copy_shell() {
    mkdir -p "$1"
    cp "$build/quorvel" "$1/quorvel"
}

# run_in_terminal [NAME=VALUE...] PROGRAM [ARG...]: runs the program with these variables
# in a new tmux session of its own, between the marker lines "before-the-shell" and
# "after-the-shell"; its exit code goes to $work/exit as EXIT=n. When $record names a file,
# every byte the pane gets from the first marker line on is appended to it: the run begins
# only once the recording is on.
runs=0
record=""
run_in_terminal() {
    runs=$((runs + 1))
    session="run$runs"
    rm -f "$work/exit"
    {
        [ -z "$record" ] || printf 'tmux -L %q wait-for %q\n' "$socket" "$session-recorded"
        echo 'echo before-the-shell'
        printf 'env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 '
        printf '%q ' "$@"
        echo
        printf 'echo "EXIT=$?" >%q\n' "$work/exit"
        echo 'echo after-the-shell'
        echo 'sleep 30'
    } >"$work/run$runs.sh"
    tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 80 -y 25 \
        "bash '$work/run$runs.sh'"
    if [ -n "$record" ]; then
        tmux -L "$socket" pipe-pane -t "$session" -o "cat >>$(printf %q "$record")"
        tmux -L "$socket" wait-for -S "$session-recorded"
    fi
}

# start_shell [NAME=VALUE...]: the copy in $work/bin started on D:\ with these variables,
# up to its main screen.
start_shell() {
    run_in_terminal "$@" "$work/bin/quorvel" 'D:\'
    wait_for "the main screen" screen_has "Quorvel v1.3"
}

# expect_exit CODE [WHAT]: waits for the end of the run and checks its exit code.
expect_exit() {
    wait_for "${2:-the exit}" test -s "$work/exit"
    [ "$(cat "$work/exit")" = "EXIT=$1" ] || fail "exit status: $(cat "$work/exit")"
}

# expect_screen WHAT STEPS: polls until the terminal shows, cell for cell (glyph, foreground
# and background), the screen that the drawing steps of screen_cells paint (the script must
# name screen_cells in e2e_begin); on a timeout the differing rows are shown.
# shows_screen STEPS [TRIES]: the same test without failing, polled TRIES times (1 if not
# given).
expects=0
shows_screen() {
    local expected status
    expects=$((expects + 1))
    expected="$work/expect.$expects"
    printf '%s\n' "$1" >"$expected"
    for _ in $(seq 1 "${2:-1}"); do
        tmux -L "$socket" capture-pane -p -e -N -t "$session" >"$work/capture"
        status=0
        "$build/screen_cells" check "$expected" "$work/capture" >"$work/cells" || status=$?
        [ "$status" -eq 0 ] && return 0
        [ "$status" -eq 1 ] || fail "the expectation $expected cannot be drawn"
        sleep 0.05
    done
    return 1
}
expect_screen() {
    shows_screen "$2" 200 && return 0
    echo "--- cells that differ from the expectation for $1 ($work/expect.$expects):"
    cat "$work/cells"
    fail "timed out waiting for $1"
}

# The terminal's cursor is hidden.
cursor_hidden() { [ "$(tmux -L "$socket" display -p -t "$session" '#{cursor_flag}')" = 0 ]; }

# type_unseen KEY...: types keys that change nothing on the screen and waits until the shell
# has read them: its process has read more than before, and nothing waits in its terminal
# (the script must name tty_queue in e2e_begin). A next key then cannot arrive while their
# command still runs, which would throw it away.
type_unseen() {
    local pid tty before
    pid=$(shell_process)
    [ -r "/proc/$pid/io" ] || fail "the shell's process ($pid) cannot be looked at in /proc"
    tty=$(tmux -L "$socket" display -p -t "$session" '#{pane_tty}')
    before=$(bytes_read "$pid")
    keys "$@"
    wait_for "the shell to read $*" keys_taken "$pid" "$tty" "$before"
}
# The shell's process: the child named quorvel of the pane's process (no pgrep, which a
# fresh machine may lack).
shell_process() {
    local parent pid
    parent=$(tmux -L "$socket" display -p -t "$session" '#{pane_pid}')
    for pid in $(cat "/proc/$parent/task/$parent/children"); do
        [ "$(cat "/proc/$pid/comm")" = quorvel ] && echo "$pid"
    done
    return 0
}
bytes_read() { awk '/^rchar:/ {print $2}' "/proc/$1/io"; }
keys_taken() { [ "$(bytes_read "$1")" -gt "$3" ] && [ "$("$build/tty_queue" "$2")" = 0 ]; }
