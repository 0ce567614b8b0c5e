#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every
# test, then builds the fuzz targets with clang/libFuzzer and runs each for a bounded time.
# Usage: bash scripts/test.sh [ctest arguments, e.g. -L kvstore]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
build=${QM_BUILD_DIR:-build-ci}
# Unoptimised with line tables only: the sanitizers still report file and line, and the build takes
# a third of the time an optimised one does.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DQM_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@")

# A label or name filter means a developer's partial run: skip the fuzz stage.
[ $# -gt 0 ] && exit 0

fuzz=${QM_FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQM_FUZZ=ON -DQM_TESTS=OFF -DQM_BENCH=OFF >/dev/null
cmake --build "$fuzz" -j "$jobs" --target fuzz_all
export QM_FUZZ_DIR="$fuzz" QM_FUZZ_RUNS=${QM_FUZZ_RUNS:-20000} QM_FUZZ_SECONDS=${QM_FUZZ_SECONDS:-30}
# One target: a bounded run over a copy of its seeds (libFuzzer adds what it finds to the folder).
fuzz_one() {
  local target=$1 work
  work=$(mktemp -d)
  [ -d "fuzz/corpus/$target" ] && cp -r "fuzz/corpus/$target/." "$work/"
  if "$QM_FUZZ_DIR/fuzz/$target" -runs="$QM_FUZZ_RUNS" -max_total_time="$QM_FUZZ_SECONDS" \
       -rss_limit_mb=2048 -artifact_prefix="$QM_FUZZ_DIR/" "$work" >"$QM_FUZZ_DIR/$target.log" 2>&1; then
    echo "fuzz $target: ok"
  else
    echo "fuzz $target: FAILED"; tail -n 40 "$QM_FUZZ_DIR/$target.log"; rm -rf "$work"; return 1
  fi
  rm -rf "$work"
}
export -f fuzz_one
grep -v '^$' "$fuzz/fuzz_targets.txt" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
