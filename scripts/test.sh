#!/usr/bin/env bash
# Checks the format of the sources, builds Quorvel and runs every test: once as built for use
# (warnings are errors), once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# The C++ sources as .clang-format lays them out.
git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'fuzz/*.cpp' \
  'fuzz/*.h' | xargs clang-format --dry-run -Werror

# The presets of CMakePresets.json: dev in build/, sanitize in build-sanitize/.
for preset in dev sanitize; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# Every fuzz target for a bounded time (clang, in build-fuzz); a crash or a broken rule fails.
# From a fixed seed, so that a commit passes or fails here alike on every machine; longer
# runs of scripts/fuzz.sh on their own explore from new seeds.
QUORVEL_FUZZ_SEED=${QUORVEL_FUZZ_SEED:-1} bash scripts/fuzz.sh 15
