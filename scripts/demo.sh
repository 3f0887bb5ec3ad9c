#!/usr/bin/env bash
# Installs what Quorvel needs, builds it into build/, prepares a demo drive of small
# generated tracker modules under build/demo-drive and starts the shell on it as drive D:.
# Run it in a terminal of at least 80 x 25. `scripts/demo.sh --fresh` makes the drive anew;
# `--prepare` does everything but start the shell.
set -euo pipefail

fresh=false
prepare_only=false
for arg in "$@"; do
    case $arg in
        --fresh) fresh=true ;;
        --prepare) prepare_only=true ;;
        *) echo "usage: scripts/demo.sh [--fresh] [--prepare]" >&2; exit 2 ;;
    esac
done

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
drive="$build/demo-drive"

bash "$repo/scripts/deps.sh"
cmake -S "$repo" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target quorvel quorvel-play quorvel-makemod quorvel-doc

# A handful of directories and enough modules for several pages of the panel; a few host
# names that are no DOS names show up under their short aliases.
make_drive() {
    local made="$drive.new"
    rm -rf "$made"
    mkdir -p "$made/MODULES" "$made/CHIPTUNE/FAVOURIT" "$made/EMPTY" "$made/Long Folder Name"
    local n
    for n in $(seq 1 120); do
        "$build/quorvel-makemod" "$made/MODULES/$(printf 'TUNE%03d.MOD' "$n")" "$n"
    done
    for n in $(seq 1 12); do
        "$build/quorvel-makemod" "$made/CHIPTUNE/$(printf 'CHIP%02d.MOD' "$n")" $((n + 200))
    done
    "$build/quorvel-makemod" "$made/CHIPTUNE/FAVOURIT/BEST.MOD" 7
    "$build/quorvel-makemod" "$made/Long Folder Name/a song with a long name.mod" 11
    "$build/quorvel-makemod" "$made/Long Folder Name/it's \$1 & (live).mod" 12
    printf 'Quorvel demo drive: generated four-channel modules (one pattern each).\r\n' \
        >"$made/README.TXT"
    rm -rf "$drive"
    mv "$made" "$drive"
}
if $fresh || [ ! -d "$drive" ]; then make_drive; fi
$prepare_only && exit 0

export QUORVEL_DRIVE_D="$drive"
# The demo plays through the build's own QUORVEL.CFG, whatever a user's own configuration holds.
export XDG_CONFIG_HOME="$build/demo-config"
cd "$drive"
exec "$build/quorvel" 'D:\'
