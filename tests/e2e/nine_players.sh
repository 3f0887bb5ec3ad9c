# The configuration of the key walks that choose or run players, sourced after lib.sh.

# nine_players_config: writes QUORVEL.CFG beside the shell's copy in $work/bin, with comments
# and blank lines between nine player lines and a tenth that is not taken. Line 1 runs the real
# player xmp through quorvel-play, by way of $work/xmp, which logs each run's arguments to
# $work/log, renders with xmp's null output, scribbles on the terminal, then waits while the
# file $work/hold exists. The work directory's short path keeps line 1 inside 75 characters.
nine_players_config() {
    local long="C:\\PLAYERS\\$(printf 'L%.0s' {1..64})"  # 75 characters ...
    cat >"$work/xmp" <<EOF
#!/bin/sh
{ echo RUN; for a in "\$@"; do printf 'ARG:%s\n' "\$a"; done; } >>"$work/log"
$(command -v xmp) "\$@" >>"$work/player-output" 2>&1
# Like a player that writes on the terminal, it leaves colours, reverse video and the
# line-drawing set switched on there: the shell's screen must come back all the same.
printf '\033[7;1;35;44mplayed\033[5;10H\033(0lqqk' >/dev/tty
echo PLAYED >>"$work/log"
# While the file hold exists the run waits (at most ten seconds) after xmp, which throws
# away keys typed before it ends: keys typed now are left for the shell.
for _ in \$(seq 1 200); do [ -e "$work/hold" ] || break; sleep 0.05; done
echo END >>"$work/log"
EOF
    chmod +x "$work/xmp"
    ln -sf "$build/quorvel-play" "$work/qp"
    {
        printf '; players for the key walk\r\n'
        printf '%s %s --nocmd -d null\r\n' "$work/qp" "$work/xmp"
        printf '\r\n\r\n C:\\NOT\\A.EXE player\r\n'
        printf 'C:\\PLAYERS\\MODPLAY.EXE /q\r\n'
        printf '\tC:\\NOT\\B.EXE\r\n'
        printf '/usr/bin/true\r\n'
        printf 'C:\\X\\P.EXE    -a\r\n'
        printf 'C:\\T.EXE\t-t\r\n'
        printf '{ another comment\r\n'
        printf '%sXXXXX\r\n' "$long"  # ... and five more that do not count
        printf 'C:\\SEVEN.EXE -7\r\n'
        printf 'C:\\EIGHT.EXE -8\r\n'
        printf 'C:\\NINE.EXE -9 -x\r\n'
        printf 'C:\\TEN.EXE -10\r\n'
    } >"$work/bin/QUORVEL.CFG"
}
