#!/usr/bin/env bash
# Checks the format of the sources, builds Quorvel and runs every test: once as built for use
# (warnings are errors), once more under AddressSanitizer and UndefinedBehaviorSanitizer;
# then every fuzz target for a bounded time, and a check that the tests left nothing behind.
# Every phase runs; the last lines sum each one up (passed and failed counts, time), and the
# exit code is non-zero when any phase failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

logs=$(mktemp -d /tmp/quorvel-run.XXXXXX)
# The folders and tmux servers this run's tests make are noted here (tests/support/fixture.h,
# tests/e2e/lib.sh, fuzz/support.cpp): what other runs on the machine make is not this run's.
export QUORVEL_TEST_LEDGER=$logs/ledger
: >"$QUORVEL_TEST_LEDGER"
trap 'rm -rf "$logs"' EXIT

sources() {
  git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'fuzz/*.cpp' \
    'fuzz/*.h'
}

# The C++ sources as .clang-format lays them out.
check_format() { sources | xargs clang-format --dry-run -Werror; }

# The presets of CMakePresets.json: dev in build/, sanitize in build-sanitize/.
build_and_test() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

# Every fuzz target for a bounded time (clang, in build-fuzz); a crash or a broken rule fails.
# From a fixed seed, so that a commit passes or fails here alike on every machine; longer
# runs of scripts/fuzz.sh on their own explore from new seeds.
fuzz_targets() { QUORVEL_FUZZ_SEED=${QUORVEL_FUZZ_SEED:-1} bash scripts/fuzz.sh 15; }

# Nothing the tests made may outlive them: each noted folder gone with every mount under it,
# each noted tmux server ended.
check_leftovers() {
  local kind what left=0
  while read -r kind what; do
    case $kind in
      folder)
        if [ -e "$what" ]; then echo "left behind: the folder $what"; left=$((left + 1)); fi
        while read -r _ point _; do
          case $point in "$what" | "$what"/*)
            echo "left behind: the mount $point"
            left=$((left + 1))
            ;;
          esac
        done </proc/mounts
        ;;
      tmux)
        if tmux -L "$what" list-sessions >/dev/null 2>&1; then
          echo "left behind: the tmux server $what"
          left=$((left + 1))
        fi
        ;;
    esac
  done <"$QUORVEL_TEST_LEDGER"
  echo "$(wc -l <"$QUORVEL_TEST_LEDGER") noted, $left left behind"
  [ "$left" -eq 0 ]
}

# counts PHASE LOG: "PASSED FAILED" of a phase's log, or nothing when it did not get as far
# as counting (a build that failed).
counts() {
  local line files bad
  case $1 in
    format)
      files=$(sources | wc -l)
      bad=$(grep -oE '^[^: ]+:[0-9]+:[0-9]+: error' "$2" | cut -d: -f1 | sort -u | wc -l) || true
      echo "$((files - bad)) $bad"
      ;;
    dev | sanitize)
      line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$2" | tail -1) || return 0
      [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]] &&
        echo "$((BASH_REMATCH[2] - BASH_REMATCH[1])) ${BASH_REMATCH[1]}"
      ;;
    fuzz)
      local run failed=0
      run=$(grep -c '^== ' "$2") || return 0
      line=$(grep '^fuzzing found faults in: ' "$2") && failed=$(wc -w <<<"${line#*: }")
      echo "$((run - failed)) $failed"
      ;;
    leftovers)
      line=$(tail -1 "$2")
      [[ $line =~ ^([0-9]+)\ noted,\ ([0-9]+)\ left ]] &&
        echo "$((BASH_REMATCH[1] - BASH_REMATCH[2])) ${BASH_REMATCH[2]}"
      ;;
  esac
}

summary=()
total_passed=0
total_failed=0
run_failed=0
# phase NAME TITLE COMMAND...: runs the command with errexit in force (it is not a
# condition, where bash would ignore errexit inside it), its output shown and kept.
phase() {
  local name=$1 title=$2 log=$logs/$1.log start=$SECONDS status passed failed result
  shift 2
  echo "=== $title"
  set +e
  (
    set -e
    "$@"
  ) 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  read -r passed failed < <(counts "$name" "$log") || true
  passed=${passed:-0} failed=${failed:-0}
  if [ "$status" -eq 0 ]; then result=ok; else result=FAILED run_failed=1; fi
  [ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1  # a build that failed counts once
  total_passed=$((total_passed + passed)) total_failed=$((total_failed + failed))
  summary+=("$(printf '%-22s %-6s %6d passed %4d failed %5d s' "$title" "$result" \
    "$passed" "$failed" $((SECONDS - start)))")
}

phase format "format" check_format
phase dev "dev build+tests" build_and_test dev
phase sanitize "sanitize build+tests" build_and_test sanitize
phase fuzz "fuzz" fuzz_targets
phase leftovers "leftovers" check_leftovers

echo
printf '%s\n' "${summary[@]}"
echo "total: $total_passed passed, $total_failed failed"
exit "$run_failed"
