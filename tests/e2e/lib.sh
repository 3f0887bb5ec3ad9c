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
    # The shells started read no user configuration of whoever runs the tests.
    export XDG_CONFIG_HOME="$work/config"
    socket="quorvel-e2e-${script#test_}-$$"
    note_in_ledger folder "$work"
    note_in_ledger tmux "$socket"
    trap e2e_cleanup EXIT
}

# note_in_ledger KIND WHAT: a folder or tmux server of the script's, noted in the ledger of
# the test command's run (QUORVEL_TEST_LEDGER, set by scripts/test.sh), which checks at its
# end that it is gone.
note_in_ledger() {
    [ -z "${QUORVEL_TEST_LEDGER:-}" ] || echo "$1 $2" >>"$QUORVEL_TEST_LEDGER"
}

# Read-only files the scripts made, or the shell moved, must not keep rm from the work
# directory.
e2e_cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    [ -z "${mirror_pid:-}" ] || kill "$mirror_pid" 2>/dev/null || true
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

# screen_matches MODE EXPECTED [TRIES]: polls (TRIES times, 1 if not given) until the terminal
# shows, cell for cell (glyph, foreground and background), what screen_cells MODE reads from
# the file EXPECTED: "video", the headless shell's video memory; "check", drawing steps (the
# script must name screen_cells in e2e_begin). The differing rows go to $work/cells.
screen_matches() {
    local status
    for _ in $(seq 1 "${3:-1}"); do
        tmux -L "$socket" capture-pane -p -e -N -t "$session" >"$work/capture"
        status=0
        "$build/screen_cells" "$1" "$2" "$work/capture" >"$work/cells" || status=$?
        [ "$status" -eq 0 ] && return 0
        [ "$status" -eq 1 ] || fail "screen_cells cannot read $2"
        sleep 0.05
    done
    return 1
}
expect_match() {  # WHAT MODE EXPECTED
    screen_matches "$2" "$3" 200 && return 0
    echo "--- cells that differ from $3 for $1:"
    cat "$work/cells"
    fail "timed out waiting for $1"
}
# expect_screen WHAT STEPS: the terminal shows the screen that the drawing steps paint.
# shows_screen STEPS [TRIES]: the same test without failing.
expects=0
shows_screen() {
    expects=$((expects + 1))
    printf '%s\n' "$1" >"$work/expect.$expects"
    screen_matches check "$work/expect.$expects" "${2:-1}"
}
expect_screen() {
    expects=$((expects + 1))
    printf '%s\n' "$2" >"$work/expect.$expects"
    expect_match "$1" check "$work/expect.$expects"
}

# ---- the headless shell that a key walk follows ----
# The walk types each key into the shell in tmux and gives it to the same shell on the
# headless console (screen_dump --follow, named in e2e_begin), which works on a copy of the
# drives under $work/mirror; after each key the terminal must show the headless shell's
# video memory. Changes the walk makes to the drives go to both (in_both_trees).

# start_walk PROGRAM [NAME=VALUE...]: both shells started at PROGRAM on D:\ with these
# variables (drives mapped below $work), up to the start-up screen.
start_walk() {
    local program=$1 v relative vars=()
    shift
    rm -rf "$work/mirror"
    mkdir -p "$work/mirror"
    for v in "$@"; do
        if [[ $v == QUORVEL_DRIVE_*=$work/* ]]; then
            relative=${v#*="$work"/}
            mkdir -p "$(dirname "$work/mirror/$relative")"
            cp -a "$work/$relative" "$work/mirror/$relative"
            v="${v%%=*}=$work/mirror/$relative"
        fi
        vars+=("$v")
    done
    run_in_terminal "$@" "$program" 'D:\'
    coproc MIRROR { env "${vars[@]}" "$build/screen_dump" --follow "$program" "$work/mirror.screen" 'D:\' \
        2>"$work/mirror.err"; }
    mirror_pid=$MIRROR_PID
    mirror_ready
    expect_video "the start-up screen"
}
mirror_ready() {
    local line=""
    read -r -t 10 line <&"${MIRROR[0]}" || true
    [ "$line" = ready ] || fail "the headless shell asked for no key: $(cat "$work/mirror.err")"
}
# to_mirror key NAME | text STRING: a key or text for the headless shell, which then shows
# its screen and waits for the next.
to_mirror() {
    printf '%s %s\n' "$1" "$2" >&"${MIRROR[1]}"
    mirror_ready
}
expect_video() { expect_match "$1" video "$work/mirror.screen"; }
# both KEY...: each key typed into both shells.
both() {
    local key
    for key in "$@"; do
        keys "$key"
        to_mirror key "$key"
    done
}
type_both() {
    type_text "$1"
    to_mirror text "$1"
}
# press KEY WHAT: the key into both shells, then the terminal shows the headless screen.
press() {
    both "$1"
    expect_video "$2"
}
# unchanged KEY...: each key in turn is read by both shells and changes no cell (the script
# must name tty_queue in e2e_begin).
unchanged() {
    local key
    for key in "$@"; do
        cp "$work/mirror.screen" "$work/mirror.before"
        type_unseen "$key"
        to_mirror key "$key"
        cmp -s "$work/mirror.before" "$work/mirror.screen" || fail "$key changed the headless screen"
        expect_video "nothing changed by $key"
    done
}
# bar_on NAME: the panel's bar (white on cyan, over the tag mark and the name) is on the entry
# NAME (an extended regular expression) and nowhere else.
bar_on() {
    local panel
    panel=$(colours | sed -n '7,20p')
    [ "$(grep -o $'\e\\[46m' <<<"$panel" | wc -l)" -eq 1 ] && grep -qE $'\e\\[46m'"[ ►]$1 " <<<"$panel"
}
# quit_walk: Alt-X into both shells; the headless one ends.
quit_walk() {
    keys M-x
    printf 'key M-x\n' >&"${MIRROR[1]}"
    wait "$mirror_pid" || fail "the headless shell ended with status $?: $(cat "$work/mirror.err")"
    expect_exit 0
}
# in_both_trees COMMAND [ARG...]: the command run in $work and in $work/mirror, for paths
# relative to them.
in_both_trees() {
    (cd "$work" && "$@")
    (cd "$work/mirror" && "$@")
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
