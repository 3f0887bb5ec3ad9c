#!/usr/bin/env bash
# One table of whole-program figures, each beside its lower limit and the ratio to it:
# start-up to the first frame and the peak memory (limit: a minimal ncursesw program, which
# for a large directory also reads it bare; per entry, the aim of 48 bytes), showing a
# directory of 1,400 and of 100,000 entries (limit: a bare readdir loop that lstats one
# page), the bytes sent per key (limit: ncursesw showing the same screens), and a tagged copy
# of 1,000 small files and of one 1 GB file through the shell's own keys, Alt-T, Alt-C, Y,
# the destination and Enter, timed from Enter to the end of the run (limit: cp -a of the
# same files), a tagged move with Alt-M of 30,000 files out of one folder into another (limit:
# mv) and their tagged delete with Alt-D (limit: rm -f), and
# the same tagged moves as the copies from $TMPDIR to /dev/shm, another file system (limit:
# mv).
#
#   bash bench/table.sh [BUILD_DIR]     (BUILD_DIR configured with -DQUORVEL_BENCH=ON)
#
# Figures are medians of several runs. The copies run on one file system under a work
# directory in $TMPDIR (/tmp), with the sources read once and the disk synced before each
# run, and cp waits as long after that as the shell takes to get its keys, so that the two
# start alike. The 1 GB file is made for the run and removed after it; with too little free
# space a smaller file is used and the table says so. A row whose aim is "-" has none.
set -euo pipefail
build=$(realpath "${1:-build-bench}")
for program in quorvel frame_probe minimal_screen screen_dump bench_panel; do
  [ -x "$build/$program" ] || { echo "missing $build/$program (configure with -DQUORVEL_BENCH=ON)"; exit 1; }
done
work=${TMPDIR:-/tmp}/quorvel-table
mkdir -p "$work"
copy="$work/copy"  # drive D: of the copy runs
trap 'rm -rf "$copy"' EXIT

# Directories of empty files, kept between runs.
for n in 1400 100000 1000000; do
  dir="$work/files$n"
  if [ ! -f "$dir/.complete" ]; then
    rm -rf "$dir"; mkdir -p "$dir"
    (cd "$dir" && seq -f 'F%06g.DAT' 1 "$n" | xargs touch && touch .complete)
  fi
done
prog="$work/prog"
mkdir -p "$prog"
cp "$build/quorvel" "$prog/quorvel"
printf 'C:\\BIN\\PLAYER\r\n' > "$prog/QUORVEL.CFG"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# probe RUNS KEY [PROBE ARGS] -- PROGRAM...: the median of one figure of frame_probe.
probe() {
  local runs=$1 key=$2; shift 2
  for _ in $(seq "$runs"); do "$build/frame_probe" "$@" | awk -v k="$key" '$1==k {print $2}'; done | median
}

rows=()
# row MEASURE VALUE LIMIT AIM [NOTE]
row() { rows+=("$1|$2|$3|$4|${5:-}"); }

# first_frame_row MEASURE DIR RUNS AIM [LIMIT ARGS]: the shell's first frame in DIR beside
# minimal_screen's, the runs of the two taking turns so that both meet the same load, after
# one read of DIR that neither is timed for (the first read after another large directory
# finds the host's caches cold).
first_frame_row() {
  local measure=$1 dir=$2 runs=$3 aim=$4 s=() l=()
  shift 4
  (cd "$dir" && probe 1 first_frame_ms --quit q -- "$build/minimal_screen" "$@" > /dev/null)
  for _ in $(seq "$runs"); do
    s+=("$(cd "$dir" && probe 1 first_frame_ms --key down -- "$prog/quorvel")")
    l+=("$(cd "$dir" && probe 1 first_frame_ms --quit q -- "$build/minimal_screen" "$@")")
  done
  row "$measure" "$(printf '%s\n' "${s[@]}" | median)" "$(printf '%s\n' "${l[@]}" | median)" "$aim"
}

# --- start-up, memory, keys
f1400="$work/files1400"
f100k="$work/files100000"
f1m="$work/files1000000"
first_frame_row "first frame, 1,400 entries (ms)" "$f1400" 15 1.5
first_frame_row "first frame, 100,000 entries (ms)" "$f100k" 15 1.5 --read .
first_frame_row "first frame, 1,000,000 entries (ms)" "$f1m" 7 1.8 --read .
# Bytes per entry beyond the base, the process over a small directory.
base_kb=$(cd "$f1400" && probe 3 peak_rss_kb -- "$prog/quorvel")
row "peak memory per entry, 1,000,000 (bytes)" \
  "$(cd "$f1m" && probe 1 peak_rss_kb -- "$prog/quorvel" |
    awk -v b="$base_kb" '{printf "%.1f", ($1 - b) * 1024 / 998600}')" 48 1.0
row "peak memory, 1,400 entries (kB)" \
  "$(cd "$f1400" && probe 3 peak_rss_kb -- "$prog/quorvel")" \
  "$(cd "$f1400" && probe 3 peak_rss_kb --quit q -- "$build/minimal_screen")" 1.5
row "peak memory, 100,000 entries (kB)" \
  "$(cd "$f100k" && probe 3 peak_rss_kb -- "$prog/quorvel")" \
  "$(cd "$f100k" && probe 3 peak_rss_kb --quit q -- "$build/minimal_screen" --read .)" 1.5

keys=(down pgdn space altt)
keyargs=()
for k in "${keys[@]}"; do keyargs+=(--key "$k"); done
(cd "$f1400" && "$build/screen_dump" "$prog/quorvel" "$work/screens.bin" "${keys[@]}")
shell_keys=$(cd "$f1400" && "$build/frame_probe" "${keyargs[@]}" -- "$prog/quorvel")
limit_keys=$(cd "$f1400" && "$build/frame_probe" "${keyargs[@]}" --quit q -- \
  "$build/minimal_screen" --replay "$work/screens.bin")
for k in "${keys[@]}"; do
  pick() { awk -v k="key_${k}_bytes" '$1==k {print $2}'; }
  row "bytes for key $k, 1,400 entries" "$(pick <<<"$shell_keys")" "$(pick <<<"$limit_keys")" 1.5
done

# --- showing a directory, in process (the runtime's cached read forgotten before each): for
# each size its own run, in which the repetitions of the shell and of its limit take turns,
# so that both meet the same load (and no repetition frees the panel of another size)
median_of() { awk -F, -v n="\"$1_median\"" '$1==n {print $3}' <<<"$panel"; }
for size in 1400:1,400 100000:100,000; do
  n=${size%%:*}
  panel=$("$build/bench_panel" --benchmark_filter="ShowDirectoryCold/$n\$|BareReaddirLstat/$n\$" \
    --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
  row "show a directory, ${size#*:} entries (ms)" \
    "$(median_of "BM_ShowDirectoryCold/$n")" "$(median_of "BM_BareReaddirLstat/$n")" 1.5
done

# --- tagged copies through the shell, beside cp
now_ns() { date +%s%N; }
# The shell's run is idle from the end of its set-up until Enter, while it starts and takes
# the keys before it; its limit waits as long after the same set-up, so that both begin
# their work alike (the host's writeback and reclaim go on meanwhile).
idle="$work/shell_idle_ms"
# enter_ms [KEY]: of frame_probe's figures, prints the time from Enter (or the key named) to
# the end of the run and keeps the time until that key for the limit's run.
enter_ms() {
  awk -v idle="$idle" -v k="key_${1:-enter}" \
    '$1==k"_ms" {print $2} $1==k"_at_ms" {print $2 > idle}'
}
wait_as_shell() { sleep "$(awk '{printf "%.3f", $1 / 1000}' "$idle")"; }
# Empties the destination, reads the sources once and syncs the disk.
prepare_copy() {
  rm -rf "$copy/out"; mkdir "$copy/out"
  cat "$copy/$1"/* > /dev/null
  sync
}
# shell_copy SOURCE COUNT: ms from Enter to the end of the run.
shell_copy() {
  prepare_copy "$1"
  (cd "$copy/$1" && QUORVEL_DRIVE_D="$copy" "$build/frame_probe" --deadline 600 --key altt \
    --key altc --key y --key 'text:D:\OUT' --key enter --done "$copy/out" "$2" -- \
    "$prog/quorvel") | enter_ms
  [ "$(ls "$copy/out" | wc -l)" = "$2" ] || { echo "shell copy of $1 incomplete" >&2; exit 1; }
}
cp_copy() {
  prepare_copy "$1"
  wait_as_shell
  local t0; t0=$(now_ns)
  cp -a "$copy/$1/." "$copy/out/"
  echo "$(( ($(now_ns) - t0) / 1000 ))" | awk '{printf "%.1f\n", $1 / 1000}'
}
# compare SHELL_RUN LIMIT_RUN SOURCE COUNT RUNS MEASURE AIM [NOTE]: the shell's runs and those
# of the command it is measured against take turns, so that both meet the same load.
compare() {
  local s=() l=()
  for _ in $(seq "$5"); do
    s+=("$("$1" "$3" "$4")")
    l+=("$("$2" "$3")")
  done
  row "$6" "$(printf '%s\n' "${s[@]}" | median)" "$(printf '%s\n' "${l[@]}" | median)" "$7" "${8:-}"
}

mkdir -p "$copy/small"
for i in $(seq 1 1000); do
  head -c $(( 1024 + (i * 797) % 7168 )) /dev/urandom > "$copy/small/$(printf 'S%04d.DAT' "$i")"
done
compare shell_copy cp_copy small 1000 7 "tagged copy of 1,000 small files (ms)" 1.2

big_mb=1024
free_mb=$(df -Pm "$work" | awk 'NR==2 {print $4}')
note=""
if [ "$free_mb" -lt $(( big_mb * 2 + 1024 )) ]; then
  big_mb=$(( (free_mb - 1024) / 2 ))
  [ "$big_mb" -gt 16 ] || big_mb=16
  note="only ${big_mb} MB: ${free_mb} MB free"
fi
mkdir -p "$copy/big"
head -c $(( big_mb << 20 )) /dev/urandom > "$copy/big/BIG.BIN"
compare shell_copy cp_copy big 1 15 "tagged copy of one $big_mb MB file (ms)" 1.05 "$note"

# --- tagged moves, beside mv: the sources are made anew for each run. The files go to
# $move_to, which the shell reaches as $move_to_dos; drive E: is $moved, on /dev/shm.
moved=/dev/shm/quorvel-table-moved
trap 'rm -rf "$copy" "$moved"' EXIT
# make_sources SOURCE: the files of $copy/SOURCE.keep as $copy/SOURCE, read once, synced.
make_sources() {
  rm -rf "$copy/$1" "$move_to"; mkdir -p "$move_to"
  cp -a "$copy/$1.keep" "$copy/$1"
  cat "$copy/$1"/* > /dev/null
  sync
}
shell_move() {
  make_sources "$1"
  (cd "$copy/$1" && QUORVEL_DRIVE_D="$copy" QUORVEL_DRIVE_E="$moved" "$build/frame_probe" \
    --deadline 600 --key altt --key altm --key y --key "text:$move_to_dos" --key enter \
    --done "$move_to" "$2" -- "$prog/quorvel") | enter_ms
  [ "$(ls "$move_to" | wc -l)" = "$2" ] || { echo "shell move of $1 incomplete" >&2; exit 1; }
}
mv_move() {
  make_sources "$1"
  wait_as_shell
  local t0; t0=$(now_ns)
  mv "$copy/$1"/* "$move_to/"
  echo "$(( ($(now_ns) - t0) / 1000 ))" | awk '{printf "%.1f\n", $1 / 1000}'
}
# Out of a large folder: each file leaves the folder's listing, and enters the target's.
mkdir -p "$copy/many.keep"
(cd "$copy/many.keep" && seq -f 'M%05g.DAT' 1 30000 | xargs touch)
move_to="$copy/within" move_to_dos='D:\WITHIN'
compare shell_move mv_move many 30000 5 "tagged move of 30,000 files within one file system (ms)" 1.15

# The same files deleted with Alt-D, beside rm -f of them.
shell_delete() {
  make_sources "$1"
  (cd "$copy/$1" && QUORVEL_DRIVE_D="$copy" "$build/frame_probe" --deadline 600 --key altt \
    --key altd --key y --done "$copy/$1" 0 -- "$prog/quorvel") | enter_ms y
  [ "$(ls "$copy/$1" | wc -l)" = 0 ] || { echo "shell delete of $1 incomplete" >&2; exit 1; }
}
rm_delete() {
  make_sources "$1"
  wait_as_shell
  local t0; t0=$(now_ns)
  rm -f "$copy/$1"/*
  echo "$(( ($(now_ns) - t0) / 1000 ))" | awk '{printf "%.1f\n", $1 / 1000}'
}
compare shell_delete rm_delete many 30000 5 "tagged delete of 30,000 files (ms)" 1.15
rm -rf "$copy/many.keep" "$copy/within"
move_to=$moved move_to_dos='E:\'
if [ -d /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" != "$(stat -f -c %T "$work")" ]; then
  mv "$copy/small" "$copy/small.keep"
  compare shell_move mv_move small 1000 5 "tagged move of 1,000 small files across file systems (ms)" 1.5
  shm_mb=$(df -Pm /dev/shm | awk 'NR==2 {print $4}')
  if [ "$shm_mb" -gt $(( big_mb + 256 )) ]; then
    mv "$copy/big" "$copy/big.keep"
    compare shell_move mv_move big 1 15 "tagged move of one $big_mb MB file across file systems (ms)" 1.05 "$note"
  fi
fi
rm -rf "$copy" "$moved"

# --- the table
printf '%-42s %10s %10s %6s %5s  %s\n' measure value limit ratio aim met
for r in "${rows[@]}"; do
  IFS='|' read -r measure value limit aim note <<<"$r"
  awk -v m="$measure" -v v="$value" -v l="$limit" -v a="$aim" -v n="$note" 'BEGIN {
    ratio = l > 0 ? v / l : 0
    met = a == "-" ? "-" : ratio <= a ? "yes" : "no"
    printf "%-42s %10s %10s %6.2f %5s  %s%s\n", m, v, l, ratio, a, met, \
      n == "" ? "" : "  (" n ")"
  }'
done
