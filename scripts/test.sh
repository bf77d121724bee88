#!/usr/bin/env bash
# Builds Kavrel with AddressSanitizer and UndefinedBehaviorSanitizer (clang,
# with the fuzzers' coverage), runs every unit and script test, then runs
# each fuzz target briefly over its corpus.  Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
# Caches of outside libraries that the leak checker cannot see into.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# One clang build: the tests and the fuzz targets link the same sanitized
# objects, so the core is compiled once.
cmake --preset check >/dev/null
cmake --build --preset check -j "$jobs"
ctest --preset check -j "$jobs"

seconds=${KAVREL_FUZZ_SECONDS:-3}
# One fuzz run per core at a time: each is single-threaded.
fuzz_one() {
  local target=$1 name corpus work
  name=$(basename "$target")
  corpus=fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  local dirs=("$work")
  [ -d "$corpus" ] && dirs+=("$corpus")
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${dirs[@]}" 2>"$work.log"; then
    echo "fuzzing $name failed:"; tail -n 60 "$work.log"; return 1
  fi
  echo "fuzzed $name for ${seconds}s"
  rm -rf "$work" "$work.log"
}
failed=0
pids=()
for target in build/check/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  fuzz_one "$target" &
  pids+=("$!")
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    pids=()
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ] || exit 1
echo "all tests passed"
