#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each one for a bounded time
# on a copy of its seeds in fuzz/corpus/<target>/ (the committed seeds are only read), with
# the dictionary fuzz/<target>.dict where there is one.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     default: 60 s, every target
# QUORVEL_FUZZ_SEED=N starts every target from that seed, so that a run on the same commit
# tries the same inputs first whatever the machine; by default each run draws a new one.
# Crashes, hangs and broken rules are written to build-fuzz/artifacts/; the exit code is
# non-zero when any target found one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_config fuzz_paths fuzz_names fuzz_keys)

# libFuzzer's runtime comes with clang's runtime libraries, of the installed clang's version.
bash scripts/deps.sh clang
clang_major=$(clang -dumpversion)
bash scripts/deps.sh "libclang-rt-${clang_major%%.*}-dev"

jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
build=$root/build-fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]}"

mkdir -p "$build/artifacts"
failed=()
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  options=()
  [ -f "fuzz/$t.dict" ] && options+=(-dict="$root/fuzz/$t.dict")
  # The key fuzzer reads at most 256 keys of an input.
  [ "$t" = fuzz_keys ] && options+=(-max_len=256)
  [ -n "${QUORVEL_FUZZ_SEED:-}" ] && options+=(-seed="$QUORVEL_FUZZ_SEED")
  echo "== $t: ${seconds} s"
  # -timeout: one input running 10 s counts as a hang; the first corpus directory takes the
  # new inputs, the seeds after it are read only.
  if ! "$build/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "${options[@]}" \
      -artifact_prefix="$build/artifacts/$t-" "$corpus" "$root/fuzz/corpus/$t" \
      >"$build/$t.log" 2>&1; then
    failed+=("$t")
    grep -E "^(broken|detail|input):|ERROR|SUMMARY" "$build/$t.log" | head -20 || true
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+ +DONE" "$build/$t.log" | tail -2 || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (logs: $build/<target>.log)"
  exit 1
fi
echo "fuzzing found no faults"
