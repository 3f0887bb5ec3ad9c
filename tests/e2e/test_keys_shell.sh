#!/usr/bin/env bash
# End to end, cell for cell: the shell's own keys in the built shell in tmux (80 x 25,
# UTF-8, xterm-256color), on three drives: H in either case (the help window, and the key
# that closes it does nothing else, also over an empty panel and across a terminal made too
# small and large again), F1 to F9 over nine configurations and over three, L (the drive
# box, each drive coming back to the directory last used there, a refused key, an empty
# drive), F (the mask box, the refused characters, a mask that hides a tagged file and drops
# its tag) and Alt-X, and the main screen and the help window on a terminal of eight
# colours. After every key the whole screen is compared with the video memory of the same
# shell on the headless console given the same keys.
# Usage: test_keys_shell.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" screen_cells screen_dump quorvel-play tty_queue
source "$(dirname "${BASH_SOURCE[0]}")/nine_players.sh"

copy_shell "$work/bin"
nine_players_config
mkdir -p "$work/d/MODS" "$work/e/OUT" "$work/f"
head -c 300 /dev/zero >"$work/d/A.MOD"
head -c 4 /dev/zero >"$work/d/B.TXT"
head -c 1048576 /dev/zero >"$work/d/C.MOD"
head -c 7 /dev/zero >"$work/d/MODS/X.MOD"
head -c 12 /dev/zero >"$work/e/E1.TXT"
head -c 5 /dev/zero >"$work/e/OUT/Y.MOD"

# The small terminal shows no line of the frame.
frame_gone() { [ "$(screen | wc -l)" -le 20 ] && screen_lacks "║"; }

start_walk "$work/bin/quorvel" QUORVEL_DRIVE_D="$work/d" QUORVEL_DRIVE_E="$work/e" \
    QUORVEL_DRIVE_F="$work/f"

# H in either case opens the help window over the panel; the key that closes it is no
# command: F2 chooses no configuration, d deletes nothing.
press h "the help window (h)"
press F2 "the main screen after the help window closed with F2"
press H "the help window (H)"
# Too small a terminal shows the request to enlarge it; at 80 x 25 again the window is back.
tmux -L "$socket" set-option -t "$session" window-size manual >/dev/null
tmux -L "$socket" resize-window -t "$session" -x 60 -y 20
wait_for "the request to enlarge the terminal" frame_gone
tmux -L "$socket" resize-window -t "$session" -x 80 -y 25
expect_video "the help window after the terminal was small"
press d "the main screen after the help window closed with d"
[ -e "$work/d/A.MOD" ] || fail "the d that closed the help window deleted a file"

# F1 to F9 each choose their configuration: its number on row 23, its line on row 24.
for k in 2 3 4 5 6 7 8 9 1; do
    press "F$k" "configuration $k after F$k"
done

# L: the drive box; e logs onto E:, at the directory the drive starts in (its root).
press l "the drive box"
press e "E:\\ after L e"
# Each drive comes back to the directory last shown there.
press Enter "E:\\OUT after Enter"
press L "the drive box over E:\\OUT"
press d "D:\\ after L d"
press Enter "D:\\MODS after Enter"
press l "the drive box over D:\\MODS"
press e "E:\\OUT again after L e"
press l "the drive box over E:\\OUT"
press d "D:\\MODS again after L d"
# A key that names no drive, or no ordinary key at all, closes the box and changes nothing.
for key in q Escape F1; do
    press l "the drive box before $key"
    press "$key" "D:\\MODS after L $key"
done
# L onto the drive shown re-reads it and drops the tags.
press Down "the bar on X.MOD"
press Space "X.MOD tagged, the mark inside the bar"
press l "the drive box over the tagged X.MOD"
press d "D:\\MODS after L d, untagged"
# F: is empty: no entry and no bar; the help window opens over the empty panel all the same,
# and Enter reads the directory again.
press l "the drive box before F:"
press f "the empty F:\\"
press h "the help window over the empty panel"
press Escape "the empty F:\\ after the help window"
in_both_trees sh -c 'printf x >f/NEW.MOD'
press Enter "F:\\ read again by Enter"
press l "the drive box over F:\\"
press d "D:\\MODS after L d from F:"
# A remembered directory that is gone sends L to the drive's root.
in_both_trees rm -r e/OUT
press l "the drive box before E: lost OUT"
press e "E:\\ after L e, OUT removed"
press l "the drive box before the way back to D:"
press d "D:\\MODS after L d"
press Enter "D:\\ after Enter on the parent entry"

# F: the mask box. '.' first, '?' and a second '*' in a row are refused, and a ninth
# character before the dot. A new mask hides B.TXT, which loses its tag, while the tagged
# C.MOD keeps its tag; Esc keeps the mask.
press Down "the bar on A.MOD"
press Down "the bar on B.TXT"
press Space "B.TXT tagged"
press Space "C.MOD tagged, the mark inside the bar"
press f "the mask box"
type_both '.?**.mod'
expect_video "*.MOD typed"
press Enter "D:\\ under *.MOD, C.MOD still tagged"
press f "the mask box over *.MOD"
type_both 'abcdefghi'
expect_video "ABCDEFGH typed"
press BSpace "ABCDEFG after Backspace"
press Escape "D:\\ under *.MOD after Esc"
press F "the mask box for *.*"
type_both '*.*'
expect_video "*.* typed"
press Enter "D:\\ under *.* again: B.TXT untagged, C.MOD tagged"

quit_walk
wait_for "the line after" screen_has "after-the-shell"
row_is 1 "before-the-shell" || fail "the terminal was not given back as it was"

# With three configurations, F3 chooses the third; F4 to F9 change nothing.
copy_shell "$work/three"
printf 'C:\\ONE.EXE 1\r\nC:\\TWO.EXE 2\r\nC:\\THREE.EXE 3\r\n' >"$work/three/QUORVEL.CFG"
start_walk "$work/three/quorvel" QUORVEL_DRIVE_D="$work/d"
press F3 "configuration 3 of 3"
unchanged F4 F5 F6 F7 F8 F9
quit_walk

# A terminal of eight colours shows the bright ones in bold: the same cells.
start_walk "$work/three/quorvel" QUORVEL_DRIVE_D="$work/d" TERM=xterm
press h "the help window on eight colours"
press Escape "the main screen on eight colours"
quit_walk
echo "PASS: H, F1 to F9, L, F and Alt-X, cell for cell"
