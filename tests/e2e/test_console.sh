#!/bin/bash
# The terminal presenter and keyboard in a real terminal (tmux, 80 x 25): glyphs and colours
# on the screen, keys decoded, the cost of a bar move on the wire, the request to enlarge a
# small terminal, and the user's terminal as it was after the program ends or is killed.
set -u
BUILD=${1:?usage: test_console.sh BUILD_DIR}
DEMO=$BUILD/console_demo
SOCKET=quorvel-e2e-$$
WORK=$(mktemp -d /tmp/quorvel-console-e2e-XXXXXX)
FAILURES=0
# The test command's run (scripts/test.sh) checks at its end that both are gone.
if [ -n "${QUORVEL_TEST_LEDGER:-}" ]; then
    printf 'folder %s\ntmux %s\n' "$WORK" "$SOCKET" >>"$QUORVEL_TEST_LEDGER"
fi

tm() { tmux -L "$SOCKET" "$@"; }
cleanup() {
    tm kill-server 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

screen() { tm capture-pane -p -t "$SESSION" "$@"; }
row() { screen | sed -n "${1}p"; }

# Polls the screen until the extended regular expression matches (at most 10 s).
wait_for() {
    local pattern=$1 i
    for ((i = 0; i < 200; i++)); do
        screen | grep -Eq -- "$pattern" && return 0
        sleep 0.05
    done
    fail "screen never showed /$pattern/"
    screen | sed 's/^/    | /'
    return 1
}

# Presses one key and waits for the demo to report the key code it decoded.
expect_key() {
    local key=$1 expected=$2
    tm send-keys -t "$SESSION" "$key"
    wait_for "^key $expected *$" || echo "    (after tmux key $key)"
    tm send-keys -t "$SESSION" z  # a different key, so the next report is a fresh one
    wait_for "^key n 122 *$"
}

# The shell keeps no history: it would write it into $WORK as the server ends, after the
# clean-up has removed the folder.
start_shell() {  # $1: session name, $2: locale, $3: TERM
    SESSION=$1
    shift
    tm -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 \
        "env -i PATH=/usr/bin:/bin HOME=$WORK HISTFILE= LANG=$1 LC_ALL=$1 TERM=$2 PS1='ready\$ ' bash --norc --noprofile"
    tm set-option -t "$SESSION" window-size manual >/dev/null
    wait_for '^ready\$'
}

# ---- UTF-8, 256 colours ----
start_shell utf8 C.UTF-8 xterm-256color
tm send-keys -t "$SESSION" "echo PRE-EXISTING LINE; stty -g > $WORK/modes.before; DEMO_CHILD_MODES=$WORK/modes.child $DEMO; echo demo exit=\$?; stty -g > $WORK/modes.after" Enter
wait_for 'Console demo'

[[ $(row 1) == "╔══ Console demo ══╗" ]] || fail "title row: $(row 1)"
[[ $(row 3) == "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂" ]] || fail "control glyphs: $(row 3)"
[[ $(row 4) == "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" ]] ||
    fail "80-BF: $(row 4)"
[[ $(row 5) == "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■" ]] ||
    fail "C0-FF: $(row 5)"
if screen | LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]'; then fail "a raw control byte reached the screen"; fi

# DOS colour order: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey, bright.
colours=$(screen -e | sed -n 7p | grep -o $'\e\\[[0-9;]*m' | tr -d '\033[m' | tr '\n' ' ')
[[ $colours == "30 34 32 36 31 35 33 37 90 94 92 96 91 95 93 97 "* ]] || fail "foreground order: $colours"
backs=$(screen -e | sed -n 8p | grep -o $'\e\\[4[0-7]m' | tr -d '\033[m' | tr '\n' ' ')
# (black first needs no change: the row before ended on it)
[[ $backs == "44 42 46 41 45 43 47 "* ]] || fail "background order: $backs"
screen -e | sed -n 11p | grep -q $'\e\\[46m FILE1.MOD' || fail "bar not white on cyan: $(screen -e | sed -n 11p | cat -v)"

# Keys as tmux sends them, decoded to PC key codes.
expect_key Up 's 72'
expect_key Down 's 80'
expect_key Left 's 75'
expect_key Right 's 77'
expect_key Home 's 71'
expect_key End 's 79'
expect_key PPage 's 73'
expect_key NPage 's 81'
expect_key IC 's 82'
expect_key DC 's 83'
expect_key F1 's 59'
expect_key F4 's 62'
expect_key F5 's 63'
expect_key F10 's 68'
expect_key M-x 's 45'
expect_key M-t 's 20'
expect_key BSpace 'n 8'
expect_key Tab 'n 9'
expect_key Enter 'n 13'
expect_key C-c 'n 3'
expect_key C-z 'n 26'
expect_key C-s 'n 19'
expect_key Escape 'n 27'
expect_key 'é' 'n 130'

# A bar move costs a few dozen bytes, not a repaint.
tm send-keys -t "$SESSION" b
wait_for '^bar move bytes [0-9]+' &&
    bytes=$(screen | sed -n 's/^bar move bytes \([0-9]*\).*/\1/p') &&
    { ((bytes > 0 && bytes < 90)) || fail "a bar move sent $bytes bytes"; }
screen -e | sed -n 12p | grep -q $'\e\\[46m FILE2.MOD' || fail "the bar did not move"

# Too small a terminal asks to be enlarged; the screen is back unchanged afterwards.
before=$(screen -e)
tm resize-window -t "$SESSION" -x 40 -y 20  # the request is wrapped to the narrow terminal
wait_for '^Please enlarge the terminal to at least *$'
wait_for '^80 columns and 25 rows\. *$'
tm resize-window -t "$SESSION" -x 79 -y 25  # still too small: the request is shown again
wait_for '^Please enlarge the terminal to at least 80 columns and 25 rows\.'
tm resize-window -t "$SESSION" -x 80 -y 25
wait_for 'Console demo'
[[ $(screen -e) == "$before" ]] || fail "the screen changed across a resize"

# A child run scribbles on the terminal and leaves it raw; coming back repaints the whole
# screen, and every child gets the terminal in the user's own modes.
before=$(screen -e)
for run in 1 2; do
    rm -f "$WORK/modes.child"
    tm send-keys -t "$SESSION" c
    wait_for '^key n 99 *$'
    [[ $(screen -e | grep -v '^key') == "$(grep -v '^key' <<<"$before")" ]] ||
        fail "the screen was not repainted after child run $run"
    cmp -s "$WORK/modes.before" "$WORK/modes.child" || fail "child run $run got other terminal modes"
    tm send-keys -t "$SESSION" z
    wait_for '^key n 122 *$'
done

# Leaving: the alternate screen is gone, the earlier lines and the terminal modes are back.
tm send-keys -t "$SESSION" q
wait_for '^demo exit=0'
wait_for '^ready\$ *$'
screen | grep -q 'PRE-EXISTING LINE' || fail "the lines before the program are gone"
screen | grep -q 'console demo: start-up line' || fail "the start-up line is not in the normal screen"
screen | grep -q 'Console demo' && fail "the full screen is still shown after exit"
cmp -s "$WORK/modes.before" "$WORK/modes.after" || fail "terminal modes not restored after exit"

# Ended by a signal while full screen (sent from outside: the keyboard sends Ctrl-C and
# Ctrl-\\ as keys): the terminal is restored all the same, and the
# program still ends by that signal.
tm send-keys -t "$SESSION" "ulimit -c 0" Enter
for signal in TERM:143 HUP:129 INT:130 QUIT:131 SEGV:139; do
    name=${signal%:*} status=${signal#*:}
    # Run from a non-interactive bash: an interactive one would drop the rest of the line
    # after a child ended by SIGINT.
    tm send-keys -t "$SESSION" "clear; bash -c '$DEMO; echo demo exit=\$?'; stty -g > $WORK/modes.$name" Enter
    wait_for 'Console demo'
    shell_pid=$(tm list-panes -t "$SESSION" -F '#{pane_pid}')
    demo_pid=$(pgrep -P "$(pgrep -P "$shell_pid" -x bash)" -x console_demo)
    kill -"$name" "$demo_pid"
    wait_for "^demo exit=$status" || continue
    wait_for '^ready\$ *$'
    screen | grep -q 'Console demo' && fail "the full screen is still shown after SIG$name"
    cmp -s "$WORK/modes.before" "$WORK/modes.$name" || fail "terminal modes not restored after SIG$name"
done

# ---- no UTF-8, 8 colours: line-drawing set for boxes, ASCII for the rest, bold for bright ----
start_shell plain C xterm
tm pipe-pane -t "$SESSION" -o "cat > $WORK/wire.xterm"
tm send-keys -t "$SESSION" "$DEMO" Enter
wait_for 'Console demo'
# capture-pane gives line-drawing cells as their VT100 letters between SO and SI.
[[ $(screen -e | sed -n 1p) == *$'\x0elqq\x0f Console demo \x0eqqk'* ]] ||
    fail "line-drawing title: $(screen -e | sed -n 1p | cat -v)"
[[ $(row 4) == "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>aaaxuuukkuxkjjjk" ]] ||
    fail "ASCII stand-ins: $(row 4)"
screen -e | sed -n 7p | grep -q $'\e\\[1m' || fail "bright colours not bold on 8 colours"
tm send-keys -t "$SESSION" q
wait_for '^ready\$ *$'
# xterm is asked to send Alt+key as Esc and the key (it would send Alt-X as U+00F8), and its
# own setting is restored on leaving.
meta_asked=$'\e[?1036s\e[?1036h' meta_restored=$'\e[?1036r'
for ((i = 0; i < 200; i++)); do
    [[ $(<"$WORK/wire.xterm") == *"$meta_asked"*"$meta_restored"* ]] && break
    sleep 0.05
done
((i < 200)) || fail "xterm's Meta key mode was not set and restored"

if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed"
    exit 1
fi
echo "console e2e: all checks passed"
