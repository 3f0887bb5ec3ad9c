#!/usr/bin/env bash
# End to end: cmake --install into a temporary prefix. Checks the folder and its links, that
# every player line of the installed QUORVEL.CFG names a program that is there, that the
# shell started through its links (by name on PATH, and by the link's path) from another
# directory reads the configuration of the install folder and not one in the working
# directory, that Alt-P plays a tagged file through the installed quorvel-show and
# quorvel-play, that a second install keeps an edited QUORVEL.CFG, that both manual pages
# render without warnings where man is at hand (in the C locale too), and that QUORVEL.DOC is
# their text. Then the Debian package that cpack makes: its files and conffile, its programs
# bound at start and without compiler notes, the unpacked shell's first screen, and
# lintian's verdict where lintian is at hand.
# Usage: test_install.sh BUILD_DIR
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin "$@" quorvel-play

cmake=$(sed -n 's/^CMAKE_COMMAND:INTERNAL=//p' "$build/CMakeCache.txt")
prefix="$work/prefix"
dir="$prefix/lib/quorvel"
install_log="$work/install.log"
fail_details() {
    echo "--- install output:"
    cat "$install_log" 2>/dev/null || true
}
install_to_prefix() {
    "$cmake" --install "$build" --prefix "$prefix" >"$install_log" 2>&1 ||
        fail "cmake --install failed"
}
install_to_prefix

for f in quorvel quorvel-play quorvel-show; do
    [ -f "$dir/$f" ] && [ -x "$dir/$f" ] || fail "$dir/$f is not an installed program"
done
for f in QUORVEL.CFG QUORVEL.DOC quorvel.1 quorvel-play.1; do
    [ -f "$dir/$f" ] || fail "$dir/$f is missing"
done
expect_link() {
    [ -L "$1" ] && [ "$(readlink "$1")" = "$2" ] && [ -e "$1" ] || fail "$1 should link to $2"
}
expect_link "$prefix/bin/quorvel" ../lib/quorvel/quorvel
expect_link "$prefix/bin/quorvel-play" ../lib/quorvel/quorvel-play
expect_link "$prefix/share/man/man1/quorvel.1" ../../../lib/quorvel/quorvel.1
expect_link "$prefix/share/man/man1/quorvel-play.1" ../../../lib/quorvel/quorvel-play.1

# Player lines: program paths in the install folder, each there and runnable, each line
# within the 75 characters the shell reads; the stand-in is last.
players=()
while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in '' | [\;{\ $'\t']* | DEFAULT_*) continue ;; esac
    [ ${#line} -le 75 ] || fail "player line longer than 75 characters: $line"
    program=${line%% *}
    [ "${program#"$dir/"}" != "$program" ] && [ -x "$program" ] ||
        fail "player line names no installed program: $line"
    players+=("$line")
done <"$dir/QUORVEL.CFG"
[ ${#players[@]} -ge 1 ] && [ "${players[-1]}" = "$dir/quorvel-show" ] ||
    fail "the last player line is not $dir/quorvel-show"
grep -q $'\r$' "$dir/QUORVEL.CFG" || fail "QUORVEL.CFG lines do not end in CR LF"

"$prefix/bin/quorvel-play" echo "$work/x" >"$work/echoed" || fail "quorvel-play did not run"
[ "$(cat "$work/echoed")" = "$work/x" ] || fail "quorvel-play passed [$(cat "$work/echoed")]"

# Another directory, with a QUORVEL.CFG of its own that must not be read.
music="$work/music"
mkdir -p "$music"
printf 'sixteen bytes!!\n' >"$music/song.mod"
printf '/bin/decoy-in-working-dir\r\n' >"$music/QUORVEL.CFG"
cd "$music"

# The bottom box shows the active player line: the first of the installed QUORVEL.CFG.
shows_player() { row 24 | grep -qF -- " $1 "; }
start_installed() {
    wait_for "the main screen ($1)" screen_has "Quorvel v1.3"
    wait_for "the installed first player line ($1)" shows_player "${players[0]}"
    wait_for "the file of the working directory ($1)" screen_has "SONG.MOD"
}
run_in_terminal PATH="$prefix/bin:$PATH" quorvel
start_installed "by name on PATH"
keys M-x
expect_exit 0
run_in_terminal "$prefix/bin/quorvel"
start_installed "by the link's path"

# Alt-P with the stand-in, the last configuration, on both files of the directory: the
# stand-in hands the list file to quorvel-play beside it, which calls it with host paths.
keys "F${#players[@]}"
wait_for "the stand-in chosen" shows_player "$dir/quorvel-show"
keys M-t
wait_for "the tag marks" tag_marks 2
keys M-p
wait_for "the stand-in's output" screen_has "=== song.mod"
screen_has "16 bytes in $music" || fail "the stand-in did not get the host path of song.mod"
ls "$dir"/*.lst >/dev/null 2>&1 || fail "no list file in the install folder"
keys q
wait_for "the main screen again" screen_has "Quorvel v1.3"
keys M-x
expect_exit 0
! ls "$dir"/*.lst >/dev/null 2>&1 || fail "the list file is still there after the exit"

# A second install leaves an edited QUORVEL.CFG alone and writes its own beside it.
printf '/bin/true my own player\r\n' >>"$dir/QUORVEL.CFG"
install_to_prefix
grep -q '^/bin/true my own player' "$dir/QUORVEL.CFG" || fail "the edited QUORVEL.CFG was replaced"
cmp -s <(grep -v 'my own player' "$dir/QUORVEL.CFG") "$dir/QUORVEL.CFG.new" ||
    fail "QUORVEL.CFG.new is not the configuration of this install"

if command -v man >/dev/null; then
    # render_page PAGE [LOCALE]: in the test's locale, or in another (C: ASCII alone).
    render_page() {
        env ${2:+LC_ALL=$2} MANWIDTH=80 man -l --warnings "$prefix/share/man/man1/$1" \
            >"$work/page" 2>"$work/page-warnings" || fail "man could not render $1"
        [ ! -s "$work/page-warnings" ] || fail "$1 warnings (${2:-}): $(cat "$work/page-warnings")"
    }
    render_page quorvel-play.1 C
    render_page quorvel.1 C
    grep -q 'a > mark' "$work/page" || fail "quorvel.1 in the C locale has no > tag mark"
    render_page quorvel.1
    for section in KEYS "CONFIGURATION FILE" ENVIRONMENT QUORVEL-PLAY "EXIT STATUS"; do
        grep -q "^$section" "$work/page" || fail "quorvel.1 has no $section section"
    done
    render_page quorvel-play.1
    grep -q '^NAME' "$work/page" && grep -q '^EXIT STATUS' "$work/page" ||
        fail "quorvel-play.1 is not the page of quorvel-play"
fi

# QUORVEL.DOC: both pages as code page 437 text, every line ended by CR LF, the tag mark as
# the shell draws it (byte 0x10).
doc="$dir/QUORVEL.DOC"
[ "$(grep -c $'\r$' "$doc")" = "$(wc -l <"$doc")" ] || fail "QUORVEL.DOC has lines without CR LF"
grep -q 'QUORVEL(1)' "$doc" && grep -q 'QUORVEL-PLAY(1)' "$doc" ||
    fail "QUORVEL.DOC does not hold both manual pages"
grep -q $'a \x10 mark' "$doc" || fail "QUORVEL.DOC does not show the tag mark as byte 0x10"
! LC_ALL=C grep -q $'[\x80-\xff]' <(grep -v '\.lst' "$doc") ||
    fail "QUORVEL.DOC holds bytes above 127 outside the list file's name"
# The Debian package: cpack in the build directory, unpacked with dpkg-deb into a folder of
# the work directory. Its file list, its conffile, and the unpacked shell run.
cpack=$(sed -n 's/^CMAKE_CPACK_COMMAND:INTERNAL=//p' "$build/CMakeCache.txt")
if [ ! -x "$cpack" ] || ! command -v dpkg-deb >/dev/null; then
    echo "SKIP: the package checks need cpack and dpkg-deb (scripts/deps.sh installs them)"
    echo "PASS: install"
    exit 0
fi
deb="$build/quorvel_1.3-1_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && "$cpack" -G DEB) >"$install_log" 2>&1 || fail "cpack -G DEB failed"
[ -f "$deb" ] || fail "cpack made no $deb"

# Every entry of the package, each link with its target.
expected_files='/etc/quorvel/QUORVEL.CFG
/usr/bin/quorvel -> ../lib/quorvel/quorvel
/usr/bin/quorvel-play -> ../lib/quorvel/quorvel-play
/usr/lib/quorvel/QUORVEL.CFG -> /etc/quorvel/QUORVEL.CFG
/usr/lib/quorvel/QUORVEL.DOC
/usr/lib/quorvel/quorvel
/usr/lib/quorvel/quorvel-play
/usr/lib/quorvel/quorvel-show
/usr/share/doc/quorvel/changelog.Debian.gz
/usr/share/doc/quorvel/copyright
/usr/share/lintian/overrides/quorvel
/usr/share/man/man1/quorvel-play.1.gz
/usr/share/man/man1/quorvel.1.gz'
files=$(dpkg-deb -c "$deb" | grep -v '^d' | sed 's/^.* \.\//\//' | sort)
[ "$files" = "$expected_files" ] || fail "the package holds:
$files"
[ "$(dpkg-deb -I "$deb" conffiles)" = /etc/quorvel/QUORVEL.CFG ] ||
    fail "QUORVEL.CFG is not the package's one conffile"
[ "$(dpkg-deb -f "$deb" Package Version)" = $'Package: quorvel\nVersion: 1.3-1' ] ||
    fail "package name or version: $(dpkg-deb -f "$deb" Package Version)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
lib="$root/usr/lib/quorvel"
for f in quorvel quorvel-play quorvel-show; do
    [ -x "$lib/$f" ] || fail "$lib/$f is no program"
done
cmp -s "$lib/QUORVEL.DOC" "$dir/QUORVEL.DOC" || fail "the package's QUORVEL.DOC differs"
grep -q $'^/usr/lib/quorvel/quorvel-play xmp\r$' "$root/etc/quorvel/QUORVEL.CFG" ||
    fail "the package's QUORVEL.CFG has no xmp line"
[ "$("$root/usr/bin/quorvel" --version)" = "Quorvel v1.3" ] || fail "the unpacked shell's --version"
# The programs are bound at start (full RELRO) and carry no compiler notes.
if command -v readelf >/dev/null; then
    for f in quorvel quorvel-play; do
        readelf -d "$lib/$f" | grep -q 'BIND_NOW' || fail "$f is not linked with -z now"
        ! readelf -S "$lib/$f" | grep -qF '.comment' || fail "$f still has a .comment section"
    done
fi

# The link names the conffile where the package puts it; here it is in the unpacked tree.
ln -sfn "$root/etc/quorvel/QUORVEL.CFG" "$lib/QUORVEL.CFG"
run_in_terminal "$root/usr/bin/quorvel"
wait_for "the unpacked shell's main screen" screen_has "Quorvel v1.3"
wait_for "the package's first player line" shows_player "/usr/lib/quorvel/quorvel-play xmp"
keys M-x
expect_exit 0

# lintian, where it is installed: no error, no warning (overrides carry their reasons).
if command -v lintian >/dev/null; then
    lintian "$deb" >"$work/lintian" 2>&1 || true
    ! grep -q '^[EW]:' "$work/lintian" || fail "lintian: $(cat "$work/lintian")"
fi
echo "PASS: install"
