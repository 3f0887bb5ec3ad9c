#!/usr/bin/env bash
# One table of whole-program figures, each beside its lower limit and the ratio to it:
# start-up to the first frame (limit at 1,400 entries: a minimal ncursesw program; in a large
# folder: the names-only pass, read_floor's getdents64 over every name keeping none) and the
# peak memory (per entry, the aim of 44 bytes), showing a directory of 1,400 and of 100,000
# entries (limit: a bare readdir loop that lstats one page), the bytes sent per key (limit:
# ncursesw showing the same screens), and a tagged copy of 1,000 small files and of one 1 GB
# file through the shell's own keys, Alt-T, Alt-C, Y, the destination and Enter, timed from
# Enter to the end of the run (limit: cp -a of the same files), a tagged move with Alt-M of
# 30,000 files out of one folder into another (limit: mv) and their tagged delete with Alt-D
# (limit: rm -f), and the same tagged moves as the copies from $TMPDIR to /dev/shm, another
# file system (limit: mv).
#
# The large folders are of 8.3 names at 100,000, 1,000,000 and 5,000,000 entries, and at
# 1,000,000 of two more shapes: long names that share a 15-byte prefix ("long file name
# 0000001.data") and names of 8 random letters in random case (".dat", from a fixed seed).
# Each has three rows: the first frame beside the names-only pass; the same frame beside the
# sorting floor (read_floor --sort: the names kept and sorted as the runtime's listing does,
# the rest of a read left out), which shows what is left to gain outside the kernel's read;
# and for the two shapes, the frame beside that of the 8.3 folder of the same size.
#
#   bash bench/table.sh [BUILD_DIR]     (BUILD_DIR configured with -DQUORVEL_BENCH=ON)
#   QUORVEL_TABLE_ROWS='first-frame cross' bash bench/table.sh build-bench
#
# QUORVEL_TABLE_ROWS picks groups of rows (separated by spaces or commas; all by default):
# first-frame, memory, keys, show, copy (the copies on one file system), move (the move and
# the delete of 30,000 files) and cross (the moves across file systems).
#
# Figures are medians of several runs, and the ratio is that of the medians; beside it, the
# interquartile range of the ratios of single runs, each run of the shell paired with the run
# of its limit that follows it, tells a gap from noise. The copies run on one file system
# under a work directory in $TMPDIR (/tmp), with the sources read once and the disk synced
# before each run, and cp waits as long after that as the shell takes to get its keys, so
# that the two start alike. The 1 GB file is made for the run and removed after it; with too
# little free space a smaller file is used and the table says so. The folders of empty files
# are made once and kept under $TMPDIR/quorvel-table; the one of 5,000,000 is skipped, with a
# note in its rows, where its file system lacks the room or the inodes for it. A row whose
# aim is "-" has none.
set -euo pipefail
began=$(date +%s)
build=$(realpath "${1:-build-bench}")
for program in quorvel frame_probe minimal_screen read_floor screen_dump bench_panel; do
  [ -x "$build/$program" ] || { echo "missing $build/$program (configure with -DQUORVEL_BENCH=ON)"; exit 1; }
done
groups=" ${QUORVEL_TABLE_ROWS:-first-frame memory keys show copy move cross} "
groups=${groups//,/ }
for g in $groups; do
  case $g in first-frame | memory | keys | show | copy | move | cross) ;;
    *) echo "unknown group of rows: $g (first-frame memory keys show copy move cross)"; exit 1 ;;
  esac
done
wanted() { [[ $groups == *" $1 "* ]]; }
work=${TMPDIR:-/tmp}/quorvel-table
mkdir -p "$work"
copy="$work/copy"  # drive D: of the copy runs
trap 'rm -rf "$copy"' EXIT

# make_folder DIR COMMAND...: DIR of empty files named by the lines COMMAND prints, kept
# between runs (an unfinished one is made again).
make_folder() {
  local dir=$1; shift
  [ -f "$dir/.complete" ] && return
  rm -rf "$dir"; mkdir -p "$dir"
  (cd "$dir" && "$@" | xargs -d '\n' touch && touch .complete)
}
# mixed_names COUNT: COUNT distinct names of 8 letters in random case and ".dat", the same
# ones on every host (the generator is the awk's own arithmetic, not its rand()).
mixed_names() {
  awk -v n="$1" 'BEGIN {
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"; x = 24
    while (made < n) {
      name = ""
      for (i = 0; i < 8; i++) {
        x = (x * 48271) % 2147483647
        name = name substr(letters, int(x / 2147483647 * 52) + 1, 1)
      }
      if (!(name in seen)) { seen[name]; print name ".dat"; made++ }
    }
  }'
}
for n in 1400 100000 1000000; do
  make_folder "$work/files$n" seq -f 'F%06g.DAT' 1 "$n"
done
f1400="$work/files1400"
f100k="$work/files100000"
f1m="$work/files1000000"
f5m="$work/files5000000"
long1m="$work/long1000000"
mixed1m="$work/mixed1000000"
f5m_skipped=""
if wanted first-frame; then
  make_folder "$long1m" seq -f 'long file name %07.0f.data' 1 1000000
  make_folder "$mixed1m" mixed_names 1000000
  if [ ! -f "$f5m/.complete" ]; then
    # Room for 5,000,000 names and inodes with a margin: some 400 MB of directory blocks.
    free_inodes=$(df -Pi "$work" | awk 'NR==2 {print $4}')
    free_mb=$(df -Pm "$work" | awk 'NR==2 {print $4}')
    if [[ $free_inodes =~ ^[0-9]+$ ]] && [ "$free_inodes" -lt 5500000 ]; then
      f5m_skipped="skipped: $free_inodes inodes free"
    elif [ "$free_mb" -lt 2048 ]; then
      f5m_skipped="skipped: $free_mb MB free"
    else
      make_folder "$f5m" seq -f 'F%07.0f.DAT' 1 5000000
    fi
    [ -z "$f5m_skipped" ] || echo "the folder of 5,000,000 entries is $f5m_skipped" >&2
  fi
fi
prog="$work/prog"
mkdir -p "$prog"
cp "$build/quorvel" "$prog/quorvel"
printf 'C:\\BIN\\PLAYER\r\n' > "$prog/QUORVEL.CFG"
export XDG_CONFIG_HOME="$work/config"  # the configuration beside the program, not a user's own

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# spread VALUES LIMITS (each a list of one figure per line, run by run): the interquartile
# range of the ratios of the runs.
spread() {
  paste -d ' ' <(printf '%s\n' "$1") <(printf '%s\n' "$2") |
    awk '$2 > 0 {print $1 / $2}' | sort -g |
    awk '{a[NR]=$1} END {q = int((NR + 3) / 4); printf "%.2f-%.2f", a[q], a[NR + 1 - q]}'
}
# probe RUNS KEY [PROBE ARGS] -- PROGRAM...: the median of one figure of frame_probe.
probe() {
  local runs=$1 key=$2; shift 2
  for _ in $(seq "$runs"); do "$build/frame_probe" "$@" | awk -v k="$key" '$1==k {print $2}'; done | median
}

rows=()
# row MEASURE VALUE LIMIT AIM [SPREAD] [NOTE]
row() { rows+=("$1|$2|$3|$4|${5:--}|${6:-}"); }
# runs_row MEASURE VALUES LIMITS AIM [NOTE]: a row of the medians of the runs and their spread.
runs_row() {
  row "$1" "$(median <<<"$2")" "$(median <<<"$3")" "$4" "$(spread "$2" "$3")" "${5:-}"
}
lines() { printf '%s\n' "$@"; }

# first_frame_row MEASURE DIR RUNS AIM: the shell's first frame in DIR beside
# minimal_screen's, the runs of the two taking turns so that both meet the same load, after
# one read of DIR that neither is timed for (the first read after another large directory
# finds the host's caches cold).
first_frame_row() {
  local measure=$1 dir=$2 runs=$3 aim=$4 s=() l=()
  (cd "$dir" && probe 1 first_frame_ms --quit q -- "$build/minimal_screen" > /dev/null)
  for _ in $(seq "$runs"); do
    s+=("$(cd "$dir" && probe 1 first_frame_ms --key down -- "$prog/quorvel")")
    l+=("$(cd "$dir" && probe 1 first_frame_ms --quit q -- "$build/minimal_screen")")
  done
  runs_row "$measure" "$(lines "${s[@]}")" "$(lines "${l[@]}")" "$aim"
}

# large_folder_rows NAME DIR RUNS [NOTE]: the shell's first frame in DIR beside the names-only
# pass and the sorting floor, the three taking turns in each run, after one untimed read.
# The shell's runs are left in frames_NAME for the rows of the shapes beside their twins.
large_folder_rows() {
  local name=$1 dir=$2 runs=$3 note=${4:-} s=() l=() f=()
  if [ -n "$note" ]; then
    row "first frame, $name (ms)" - - 1.25 - "$note"
    row "first frame, $name, over sort floor (ms)" - - - - "$note"
    return
  fi
  "$build/read_floor" "$dir" > /dev/null
  for _ in $(seq "$runs"); do
    s+=("$(cd "$dir" && probe 1 first_frame_ms --key down -- "$prog/quorvel")")
    l+=("$(probe 1 first_frame_ms -- "$build/read_floor" "$dir")")
    f+=("$(probe 1 first_frame_ms -- "$build/read_floor" --sort "$dir")")
  done
  runs_row "first frame, $name (ms)" "$(lines "${s[@]}")" "$(lines "${l[@]}")" 1.25
  runs_row "first frame, $name, over sort floor (ms)" "$(lines "${s[@]}")" "$(lines "${f[@]}")" -
  printf -v "frames_${name//[^a-z0-9]/_}" '%s' "$(lines "${s[@]}")"
}

# --- start-up, memory, keys
if wanted first-frame; then
  first_frame_row "first frame, 1,400 entries (ms)" "$f1400" 15 1.5
  large_folder_rows "100,000 8.3 names" "$f100k" 15
  large_folder_rows "1,000,000 8.3 names" "$f1m" 15
  large_folder_rows "1,000,000 long names" "$long1m" 15
  large_folder_rows "1,000,000 mixed case" "$mixed1m" 15
  large_folder_rows "5,000,000 8.3 names" "$f5m" 7 "$f5m_skipped"
  for shape in long mixed; do
    [ $shape = long ] && shape_name="1,000,000 long names" || shape_name="1,000,000 mixed case"
    frames="frames_${shape_name//[^a-z0-9]/_}"
    runs_row "first frame, $shape_name, over 8.3 twin (ms)" "${!frames}" \
      "$frames_1_000_000_8_3_names" 1.15
  done
fi
if wanted memory; then
  # Bytes per entry beyond the base, the process over a small directory.
  base_kb=$(cd "$f1400" && probe 3 peak_rss_kb -- "$prog/quorvel")
  row "peak memory per entry, 1,000,000 (bytes)" \
    "$(cd "$f1m" && probe 1 peak_rss_kb -- "$prog/quorvel" |
      awk -v b="$base_kb" '{printf "%.1f", ($1 - b) * 1024 / 998600}')" 44 1.0
  row "peak memory, 1,400 entries (kB)" \
    "$(cd "$f1400" && probe 3 peak_rss_kb -- "$prog/quorvel")" \
    "$(cd "$f1400" && probe 3 peak_rss_kb --quit q -- "$build/minimal_screen")" 1.5
  row "peak memory, 100,000 entries (kB)" \
    "$(cd "$f100k" && probe 3 peak_rss_kb -- "$prog/quorvel")" \
    "$(cd "$f100k" && probe 3 peak_rss_kb --quit q -- "$build/minimal_screen" --read .)" 1.5
fi

if wanted keys; then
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
fi

# --- showing a directory, in process (the runtime's cached read forgotten before each): for
# each size its own run, in which the repetitions of the shell and of its limit take turns,
# so that both meet the same load (and no repetition frees the panel of another size)
repetitions_of() { awk -F, -v n="\"$1\"" '$1==n {print $3}' <<<"$panel"; }
if wanted show; then
  for size in 1400:1,400 100000:100,000; do
    n=${size%%:*}
    panel=$("$build/bench_panel" --benchmark_filter="ShowDirectoryCold/$n\$|BareReaddirLstat/$n\$" \
      --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true \
      --benchmark_format=csv 2>/dev/null)
    runs_row "show a directory, ${size#*:} entries (ms)" \
      "$(repetitions_of "BM_ShowDirectoryCold/$n")" "$(repetitions_of "BM_BareReaddirLstat/$n")" 1.3
  done
fi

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
  runs_row "$6" "$(lines "${s[@]}")" "$(lines "${l[@]}")" "$7" "${8:-}"
}

big_mb=1024
if wanted copy || wanted cross; then
  mkdir -p "$copy/small"
  for i in $(seq 1 1000); do
    head -c $(( 1024 + (i * 797) % 7168 )) /dev/urandom > "$copy/small/$(printf 'S%04d.DAT' "$i")"
  done
  free_mb=$(df -Pm "$work" | awk 'NR==2 {print $4}')
  note=""
  if [ "$free_mb" -lt $(( big_mb * 2 + 1024 )) ]; then
    big_mb=$(( (free_mb - 1024) / 2 ))
    [ "$big_mb" -gt 16 ] || big_mb=16
    note="only ${big_mb} MB: ${free_mb} MB free"
  fi
  mkdir -p "$copy/big"
  head -c $(( big_mb << 20 )) /dev/urandom > "$copy/big/BIG.BIN"
fi
if wanted copy; then
  compare shell_copy cp_copy small 1000 7 "tagged copy of 1,000 small files (ms)" 1.2
  compare shell_copy cp_copy big 1 15 "tagged copy of one $big_mb MB file (ms)" 1.05 "$note"
fi

# --- tagged moves, beside mv: the sources are made anew for each run. The files go to
# $move_to, which the shell reaches as $move_to_dos; drive E: is $moved, on /dev/shm.
moved=/dev/shm/quorvel-table-moved
trap 'rm -rf "$copy" "$moved"' EXIT
# make_sources SOURCE: the files of $copy/SOURCE.keep as $copy/SOURCE, read once, synced:
# copies, or hard links to them where link_sources is set.
link_sources=""
make_sources() {
  rm -rf "$copy/$1" "$move_to"; mkdir -p "$move_to"
  cp -a${link_sources:+l} "$copy/$1.keep" "$copy/$1"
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
if wanted move; then
  # Out of a large folder: each file leaves the folder's listing, and enters the target's.
  mkdir -p "$copy/many.keep"
  (cd "$copy/many.keep" && seq -f 'M%05g.DAT' 1 30000 | xargs touch)
  move_to="$copy/within" move_to_dos='D:\WITHIN'
  compare shell_move mv_move many 30000 5 "tagged move of 30,000 files within one file system (ms)" 1.15
  compare shell_delete rm_delete many 30000 5 "tagged delete of 30,000 files (ms)" 1.15
  rm -rf "$copy/many.keep" "$copy/within"
fi
# Across file systems single runs swung by a fifth either way while the sources were copies
# made for each run: the host's writeback of each new copy and the freeing of its blocks met
# whatever else the disk was doing. The sources are hard links to the kept files instead, so
# a run writes nothing to $TMPDIR and a moved file's data stays; both the shell and mv just
# drop the source's name. The rows still take many runs.
move_to=$moved move_to_dos='E:\' link_sources=1
if wanted cross && [ -d /dev/shm ] &&
  [ "$(stat -f -c %T /dev/shm)" != "$(stat -f -c %T "$work")" ]; then
  mv "$copy/small" "$copy/small.keep"
  compare shell_move mv_move small 1000 21 \
    "tagged move of 1,000 small files across file systems (ms)" 1.5
  shm_mb=$(df -Pm /dev/shm | awk 'NR==2 {print $4}')
  if [ "$shm_mb" -gt $(( big_mb + 256 )) ]; then
    mv "$copy/big" "$copy/big.keep"
    compare shell_move mv_move big 1 21 \
      "tagged move of one $big_mb MB file across file systems (ms)" 1.05 "$note"
  fi
fi
rm -rf "$copy" "$moved"

# --- the table
format='%-58s %10s %10s %6s %11s %5s  %s\n'
printf "$format" measure value limit ratio "IQR of runs" aim met
for r in "${rows[@]}"; do
  IFS='|' read -r measure value limit aim spread note <<<"$r"
  awk -v f="$format" -v m="$measure" -v v="$value" -v l="$limit" -v a="$aim" -v s="$spread" \
    -v n="$note" 'BEGIN {
    measured = l > 0
    ratio = measured ? sprintf("%.2f", v / l) : "-"
    met = a == "-" || !measured ? "-" : v / l <= a ? "yes" : "no"
    printf f, m, v, l, ratio, s, a, met (n == "" ? "" : "  (" n ")")
  }'
done
echo "table made in $(( $(date +%s) - began )) s"
