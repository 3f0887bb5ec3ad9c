#!/usr/bin/env bash
# Whole-process figures: first frame, bytes per key and peak memory of build/quorvel in a
# directory of 1,000 and of 100,000 files, beside a minimal ncursesw screen and a bare
# readdir loop over the same directories.
#   bash bench/frames.sh [BUILD_DIR]     (BUILD_DIR configured with -DQUORVEL_BENCH=ON)
set -euo pipefail
build=$(realpath "${1:-build-bench}")
work=${TMPDIR:-/tmp}/quorvel-frames
mkdir -p "$work"
for n in 1000 100000; do
  dir="$work/files$n"
  if [ ! -f "$dir/.complete" ]; then
    rm -rf "$dir"; mkdir -p "$dir"
    (cd "$dir" && seq -f 'F%06g.DAT' 1 "$n" | xargs touch && touch .complete)
  fi
done
cfgdir="$work/prog"
mkdir -p "$cfgdir"
cp "$build/quorvel" "$cfgdir/quorvel"
printf 'C:\\BIN\\PLAYER\r\n' > "$cfgdir/QUORVEL.CFG"

runs=5
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
figure() {  # figure NAME KEY -- program...
  local name=$1 key=$2; shift 2
  for _ in $(seq $runs); do "$build/frame_probe" "$@" | awk -v k="$key" '$1==k {print $2}'; done | median
}
for n in 1000 100000; do
  dir="$work/files$n"
  echo "== $n files"
  echo "quorvel first frame ms:   $(cd "$dir" && figure q first_frame_ms --key down -- "$cfgdir/quorvel")"
  echo "minimal screen first ms:  $(cd "$dir" && figure m first_frame_ms --quit q -- "$build/minimal_screen")"
  echo "readdir loop run ms:      $(figure r run_ms -- "$build/readdir_names" "$dir")"
  echo "quorvel peak RSS kB:      $(cd "$dir" && figure q peak_rss_kb -- "$cfgdir/quorvel")"
  echo "minimal screen RSS kB:    $(cd "$dir" && figure m peak_rss_kb --quit q -- "$build/minimal_screen")"
  echo "quorvel Down key bytes:   $(cd "$dir" && figure q key_down_bytes --key down -- "$cfgdir/quorvel")"
  echo "quorvel PgDn key bytes:   $(cd "$dir" && figure q key_pgdn_bytes --key pgdn -- "$cfgdir/quorvel")"
done
