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
runs=${QM_FUZZ_RUNS:-20000}
seconds=${QM_FUZZ_SECONDS:-30}
failed=0
while read -r target; do
  [ -n "$target" ] || continue
  work=$(mktemp -d)
  [ -d "fuzz/corpus/$target" ] && cp -r "fuzz/corpus/$target/." "$work/"
  if "$fuzz/fuzz/$target" -runs="$runs" -max_total_time="$seconds" -rss_limit_mb=2048 \
       -artifact_prefix="$fuzz/" "$work" >"$fuzz/$target.log" 2>&1; then
    echo "fuzz $target: ok"
  else
    echo "fuzz $target: FAILED"; tail -n 40 "$fuzz/$target.log"; failed=1
  fi
  rm -rf "$work"
done < "$fuzz/fuzz_targets.txt"
exit $failed
