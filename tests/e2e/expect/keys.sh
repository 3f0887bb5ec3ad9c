# The screens of the key walk (tests/e2e/test_keys_*.sh), drawn from the shell's screen
# rules: every painter below prints the drawing steps of screen_cells (see screen_cells.cpp)
# for one piece of the screen, at the columns, rows and colours the shell's screen layout
# names. A script keeps the panel's model (the entries of the directory shown, in the order
# the panel sorts them, the page, the bar and the tags) and the configuration lines in the
# globals below, and compares the terminal with expect_screen WHAT "$(main_screen; ...)", or
# with press and unchanged (at the end of this file). Sourced after lib.sh.

# ---- the configuration: nine player lines, the first one the real player ----

# CFG_SHOW[k]: row 24 for configuration k, " " + Command + " " + Arguments.
declare -a CFG_SHOW
CONFIG=1  # the active configuration

# keys_config: writes QUORVEL.CFG beside the shell's copy in $work/bin, with comments and
# blank lines between nine player lines and a tenth that is not taken. Line 1 runs the real
# player xmp through quorvel-play, by way of $work/xmp, which logs each run's arguments to
# $work/log, renders with xmp's null output, scribbles on the terminal, then waits while the
# file $work/hold exists. The work directory's short path keeps line 1 inside 75 characters.
keys_config() {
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
    CFG_SHOW=("" " $work/qp $work/xmp --nocmd -d null" " C:\\PLAYERS\\MODPLAY.EXE /q"
        " /usr/bin/true " " C:\\X\\P.EXE    -a" " C:\\T.EXE -t" " $long " " C:\\SEVEN.EXE -7"
        " C:\\EIGHT.EXE -8" " C:\\NINE.EXE -9 -x")
}

# ---- the panel's model ----

# Entry i (1-based) of the directory shown: E_KIND P (parent), D (subdirectory) or N (file),
# E_NAME, E_SIZE (files) and E_TAG (1 when tagged).
declare -a E_KIND E_NAME E_SIZE E_TAG
E_COUNT=0
PATH_LINE=''  # row 4: CurrentDir + FileMask
TOP=1         # the entry in the page's first slot
CURSOR=0      # the highlighted entry, 0 for none

entries_clear() {
    E_KIND=() E_NAME=() E_SIZE=() E_TAG=()
    E_COUNT=0
    TOP=1
    CURSOR=0
}

# entry KIND NAME [SIZE]: the next entry of the listing, untagged.
entry() {
    E_COUNT=$((E_COUNT + 1))
    E_KIND[E_COUNT]=$1
    E_NAME[E_COUNT]=$2
    E_SIZE[E_COUNT]=${3:-}
    E_TAG[E_COUNT]=0
}

# The panel as a re-read leaves it: first page, bar on the first entry (none when empty).
panel_top() {
    TOP=1
    CURSOR=$((E_COUNT > 0 ? 1 : 0))
}

# tag_all 0|1: every file entry's tag.
tag_all() {
    local i
    for ((i = 1; i <= E_COUNT; i++)); do [ "${E_KIND[i]}" = N ] && E_TAG[i]=$1; done
    return 0
}

# slot_text I: SLOT gets the 24 characters of entry I's slot: the tag mark, the name, the
# arrow of the parent entry or a subdirectory, the size of a file.
slot_text() {
    local i=$1 mark=' ' arrow=' '
    [ "${E_TAG[i]}" = 1 ] && mark='►'
    case ${E_KIND[i]} in P) arrow='↑' ;; D) arrow='↓' ;; esac
    printf -v SLOT '%s%-12s %s %-8s' "$mark" "${E_NAME[i]}" "$arrow" "${E_SIZE[i]}"
}

# The three light-blue column frames and the page from TOP, every slot in white on black;
# then the bar, white on cyan, on CURSOR's slot. Slot k of the page (0-41) stands in panel
# column k / 14, whose slot text begins one column left of its ColumnX (4, 30, 56), on row
# 7 + k % 14.
paint_panel() {
    local c k i
    for c in 0 1 2; do echo "box $((2 + 26 * c)) 6 $((27 + 26 * c)) 21 9 0"; done
    for ((k = 0; k < 42 && TOP + k <= E_COUNT; k++)); do
        slot_text $((TOP + k))
        echo "text $((3 + 26 * (k / 14))) $((7 + k % 14)) 15 0 \"$SLOT\""
    done
    if ((CURSOR > 0)); then
        k=$((CURSOR - TOP))
        c=$((3 + 26 * (k / 14)))
        echo "paint $c $((7 + k % 14)) $((c + 23)) $((7 + k % 14)) 15 3"
    fi
}

# ---- the main screen ----

printf -v BLANKS77 '%77s' ''  # rows 4 and 24 are cleared from column 3 to column 79

# The frame, the title strip, the path line and the configuration display. Row 23 keeps the
# blank after ')' of its first drawing: the redraw after F1 to F9 writes no blank there.
paint_frame() {
    local x
    echo "clear"
    echo "box 1 1 80 25 15 0"
    echo "box 28 1 52 3 15 0"
    echo "box 1 22 80 25 15 0"
    echo "box 1 3 80 5 15 0"
    for x in 28 52; do echo "text $x 1 15 0 \"╦\""; done
    for x in 28 52; do echo "text $x 3 15 0 \"╩\""; done
    for x in 3 5 22; do echo "text 1 $x 15 0 \"╠\""; done
    for x in 3 5 22; do echo "text 80 $x 15 0 \"╣\""; done
    echo "text 29 2 14 4 \"Quorvel v1.3\""
    echo "text 3 2 0 3 \" H = Help, Alt-X = Quit \""
    echo "text 54 2 0 3 \" F-Keys to choose config \""
    echo "text 27 23 7 4 \" Current Configuration (#$CONFIG) \""
    echo "text 3 24 14 0 \"$BLANKS77\""
    echo "text 3 24 14 0 \"${CFG_SHOW[CONFIG]}\""
    echo "text 3 4 12 0 \"$BLANKS77\""
    echo "text 3 4 12 0 \"$PATH_LINE\""
}

main_screen() {
    paint_frame
    paint_panel
}

# ---- windows and dialogs over the main screen ----

paint_help() {
    local left=("+ Function Keys (F1 - F9)" "  choose configuration #." "+ Alt-X quits."
        "+ Enter changes directory." "+ Alt-T (un)tags all files." "+ D deletes highlighted file/dir."
        "+ Alt-D deletes all tagged files." "+ C copies highlighted file."
        "+ Alt-C copies all tagged files.")
    local right=("+ M moves highlighted file." "+ Alt-M moves all tagged files."
        "+ R renames highlighted file." "+ F changes filespec mask." "+ L logs onto a new drive."
        "+ P plays highlighted file." "+ Alt-P plays all tagged files."
        "+ ^P plays all tagged files in" "  1 x 1 mode(read quorvel.doc).")
    local r
    echo "box 5 6 76 21 14 1"
    echo "box 25 7 56 9 15 0"
    echo "box 41 10 41 20 15 0"
    echo "text 26 8 15 0 \"Quorvel Help Screen\""
    for r in {0..8}; do echo "text 8 $((11 + r)) 3 0 \"${left[r]}\""; done
    for r in {0..8}; do echo "text 43 $((11 + r)) 3 0 \"${right[r]}\""; done
}

# The L box, with nothing typed.
paint_drive_box() {
    echo "box 32 12 49 14 8 0"
    echo "text 33 13 14 0 \"Enter new drive:\""
}

# paint_mask_box OLD [NEW]: the F box, and the new mask as typed so far.
paint_mask_box() {
    echo "box 27 11 54 16 2 0"
    echo "text 29 12 15 0 \"Current filespec mask is\""
    echo "centre 28 13 53 15 0 \"$1\""
    echo "text 29 14 15 0 \"Enter new filespec mask:\""
    [ $# -lt 2 ] || echo "centre 28 15 53 15 0 \"$2\""
}

# The pause between the runs of Ctrl-P, on a cleared screen.
paint_pause() {
    echo "clear"
    echo "box 5 12 77 14 3 0"
    echo "text 6 13 14 0 \"Pausing momentarily...  If you wish to stop playing files, hit ESC now.\""
}

# paint_confirm X1 X2 SPAN1 SPAN2 TITLE: the yellow question box of C, M and D.
paint_confirm() {
    echo "box $1 11 $2 14 14 0"
    echo "centre $3 12 $4 15 0 \"$5\""
    echo "text 35 13 15 0 \"Are you sure?\""
}
paint_confirm_copy() { paint_confirm 24 56 24 56 "COPYING the file:  $1"; }
paint_confirm_move() { paint_confirm 25 56 25 56 "MOVING the file:  $1"; }
paint_confirm_delete() { paint_confirm 24 57 25 56 "DELETING the file:  $1"; }
paint_confirm_rmdir() { paint_confirm 20 61 20 61 "REMOVING the subdirectory:  $1"; }

# paint_destination [PATH]: the destination field, and the path as typed so far.
paint_destination() {
    echo "box 5 13 75 16 3 0"
    echo "centre 5 14 75 9 0 \"Enter the FULL path, including drive, of the destination directory:\""
    [ $# -lt 1 ] || echo "centre 5 15 75 12 0 \"$1\""
}

paint_invalid_directory() {
    echo "box 30 14 49 16 15 0"
    echo "centre 30 15 49 14 0 \"Invalid directory.\""
}

paint_insufficient_space() {
    echo "box 30 14 50 16 15 0"
    echo "centre 30 15 50 14 0 \"Insufficient space.\""
}

# paint_overwrite TARGET: the overwrite question of C and M, and of the tagged commands.
paint_overwrite() {
    echo "box 5 12 75 16 14 0"
    echo "centre 5 13 75 15 0 \"The file:\""
    echo "centre 5 14 75 14 0 \"$1\""
    echo "centre 5 15 75 15 0 \"exists.  Overwrite?\""
}

# paint_rename OLD [NEW]: the rename box, and the new name as typed so far.
paint_rename() {
    echo "box 24 11 57 15 14 0"
    echo "centre 24 12 57 15 0 \"RENAMING the file:  $1\""
    echo "text 39 13 15 0 \"to:\""
    [ $# -lt 2 ] || echo "centre 24 14 57 3 0 \"$2\""
}

paint_rename_taken() {
    echo "box 24 11 57 15 4 0"
    echo "centre 24 13 57 15 0 \"$1 already exists.\""
}

# paint_batch_confirm COPY|MOVE|DELETE: the one question of a tagged-file command.
paint_batch_confirm() {
    if [ "$1" = DELETE ]; then
        echo "box 19 12 63 15 15 0"
        echo "centre 19 13 63 12 0 \"You have chosen to DELETE ALL TAGGED FILES.\""
        echo "centre 19 14 63 14 0 \"Continue?\""
    else
        echo "box 18 11 64 14 15 0"
        echo "centre 18 12 64 12 0 \"You have chosen to $1 ALL TAGGED FILES.\""
        echo "centre 18 13 64 14 0 \"Continue?\""
    fi
}

# paint_batch_progress Copying|Moving NAME DESTPATH: the progress box of Alt-C and Alt-M.
paint_batch_progress() {
    echo "box 5 15 76 21 3 0"
    echo "centre 5 16 76 14 0 \"Hit ESC at anytime to abort.\""
    echo "centre 5 17 76 10 0 \"$1 file:\""
    echo "centre 5 18 76 15 0 \"$2\""
    echo "centre 5 19 76 12 0 \"to\""
    echo "centre 5 20 76 15 0 \"$3$2\""
}

# press KEY WHAT [STEPS]: the key, then the main screen of the model with STEPS drawn over it.
press() {
    keys "$1"
    expect_screen "$2" "$(main_screen; echo "${3:-}")"
}

# unchanged KEY...: each key in turn is read by the shell and leaves every cell as it was
# (the script must name tty_queue in e2e_begin).
unchanged() {
    local key
    for key in "$@"; do
        type_unseen "$key"
        expect_screen "nothing changed by $key" "$(main_screen)"
    done
}
