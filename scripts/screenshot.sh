#!/usr/bin/env bash
# Screenshots of the shell as a real terminal draws it, for the README: xterm at 80 x 25 on
# a virtual X display runs the demo (scripts/demo.sh), the keys are typed as a user types
# them, and the window is captured into docs/screen-main.png (the demo's MODULES directory
# with tagged files) and docs/screen-dialog.png (the confirmation of a copy). It needs no
# display of its own; Xvfb, xterm, xdotool, xwd and netpbm come through scripts/deps.sh.
#   scripts/screenshot.sh
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
docs="$repo/docs"
bash "$repo/scripts/deps.sh" xvfb xterm xdotool x11-apps netpbm xfonts-base
bash "$repo/scripts/demo.sh" --prepare

work=$(mktemp -d /tmp/quorvel-screenshot.XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "screenshot: $*" >&2
    exit 1
}

# Polls (at most about thirty seconds: the demo checks its build first) until the command
# succeeds.
wait_until() {
    local what=$1
    shift
    for _ in $(seq 1 300); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for $what"
}

# A display of our own: Xvfb picks a free number and writes it to the file.
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_until "the virtual display" test -s "$work/display"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# xterm as it comes (its own palette) with the 16-colour terminal type, and a bitmap font of
# 9 x 18 cells, nine columns wide as on the PC's text screen, with every code page 437 glyph
# and box pieces that meet; the shell sees a UTF-8 locale.
border=6
font=-misc-fixed-medium-r-normal--18-120-100-100-c-90-iso10646-1
cell_width=9
cell_height=18
LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -T quorvel-screenshot -geometry 80x25 -fn "$font" \
    -bg black -fg '#aaaaaa' -b "$border" +sb -u8 -tn xterm-256color \
    -xrm 'XTerm*cursorBlink: false' -e bash "$repo/scripts/demo.sh" 2>"$work/xterm.log" &
pids+=($!)
window_found() { window=$(xdotool search --name quorvel-screenshot | head -n 1) && [ -n "$window" ]; }
wait_until "the xterm window" window_found
# Keys go to the window under the pointer: no window manager gives the focus.
xdotool mousemove --window "$window" 20 20

capture() { xwd -silent -nobdrs -id "$window" | xwdtopnm 2>/dev/null >"$1"; }

# The colour of the cell at column $1, row $2 (1-based), as "R G B", read at its top left
# corner, where the background shows.
cell_colour() {
    capture "$work/probe.pnm"
    pamcut -left $((border + ($1 - 1) * cell_width)) -top $((border + ($2 - 1) * cell_height)) \
        -width 1 -height 1 "$work/probe.pnm" | pnmtoplainpnm | tail -n 1 | xargs
}
# The title's cell is red (xterm's colour 1) once the main screen is up.
title_shown() { [ "$(cell_colour 29 2)" = "205 0 0" ]; }

# Two captures in a row alike, and unlike $1: the screen has changed and come to rest.
settled_after() {
    capture "$work/a.pnm"
    sleep 0.1
    capture "$work/b.pnm"
    cmp -s "$work/a.pnm" "$work/b.pnm" && ! cmp -s "$work/a.pnm" "$1"
}

# One key at a time, each waited on: the shell drops a key typed while it is busy.
press() {
    capture "$work/before.pnm"
    xdotool key --clearmodifiers "$1"
    wait_until "the effect of $1" settled_after "$work/before.pnm"
}

save_png() {
    capture "$work/shot.pnm"
    local size="$((80 * cell_width + 2 * border)) by $((25 * cell_height + 2 * border))"
    pamfile "$work/shot.pnm" | grep -q "$size" || fail "the window is not 80 x 25: $(pamfile "$work/shot.pnm")"
    pnmtopng -compression 9 "$work/shot.pnm" >"$docs/$1"
    echo "wrote docs/$1 ($(stat -c %s "$docs/$1") bytes)"
}

mkdir -p "$docs"
wait_until "the main screen" title_shown
# Into MODULES (the fourth entry of the drive's root), four files tagged, the bar on the
# seventh.
for key in Down Down Down Return Down space space space Down Down space; do press "$key"; done
save_png screen-main.png
press c
save_png screen-dialog.png
press Escape
xdotool key alt+x
