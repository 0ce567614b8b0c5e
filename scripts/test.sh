#!/usr/bin/env bash
# Installs what is missing, then in stages: one clang build with AddressSanitizer, UBSan and the
# fuzzer's coverage serving the tests, the benchmarks and the fuzz targets; every test; a bounded
# run of each fuzz target; a ThreadSanitizer build of the threaded libraries and their tests.
# Each stage prints its wall and CPU time.
# Usage: bash scripts/test.sh [ctest arguments, e.g. -L kvstore]   (a partial run: build and tests only)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
build=${QM_BUILD_DIR:-build-ci}
tsan=${QM_TSAN_BUILD_DIR:-build-tsan}
compilers=(-DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16)
# lld links the large sanitized test executables in a fraction of the default linker's time.
linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

stage() {
  local name=$1; shift
  local start=$SECONDS
  "$@"
  # times reports on this shell only when run in it, not in a command substitution.
  local report; report=$(mktemp)
  times >"$report"
  echo "stage $name: $((SECONDS - start))s wall, ${SECONDS}s in all; CPU of the stages so far (user, system): $(tail -1 "$report")"
  rm -f "$report"
}

# The libraries are built lightly optimised so that the fuzz runs get through their inputs; the
# tests and benchmarks themselves compile unoptimised (their folders say so).
configure() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" "${compilers[@]}" "${linker[@]}" "${launcher[@]}" -DQM_FUZZ=ON >/dev/null
  cmake --build "$build" -j "$jobs"
}
stage build configure

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests() { (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@"); }
stage tests run_tests "$@"

# A label or name filter means a developer's partial run: skip the fuzz and thread stages.
[ $# -gt 0 ] && exit 0

export QM_FUZZ_DIR="$build" QM_FUZZ_RUNS=${QM_FUZZ_RUNS:-20000} QM_FUZZ_SECONDS=${QM_FUZZ_SECONDS:-30}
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
run_fuzz() { grep -v '^$' "$build/fuzz_targets.txt" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}; }
stage fuzz run_fuzz

# Threads: the run loop and queues, URL loading, the transport and the stores, under
# ThreadSanitizer. Only these libraries and their tests are built a second time.
tsan_targets=(runloop_test urlloading_test fetcher_test httpclient_test upload_test kvstore_test sql_test)
tsan_labels='^(runloop|urlloading|fetcher|httpclient|upload|kvstore|sql)$'
run_tsan() {
  local suppressions=$PWD/tests/support/tsan.supp
  # Unoptimised: a fifth less to compile, and these tests are short enough that running them
  # slower costs less than that.
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
    -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" "${compilers[@]}" "${linker[@]}" "${launcher[@]}" -DQM_TSAN=ON \
    -DQM_BENCH=OFF >/dev/null
  cmake --build "$tsan" -j "$jobs" --target "${tsan_targets[@]}"
  (cd "$tsan" && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions \
     ctest --output-on-failure -j "$jobs" --timeout 300 -L "$tsan_labels")
}
stage tsan run_tsan
