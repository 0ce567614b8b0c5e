#!/usr/bin/env bash
# Installs what is missing, then in stages: one clang build with AddressSanitizer, UBSan and the
# fuzzer's coverage serving the tests, the benchmarks and the fuzz targets; every test; each fuzz
# target for its share of a fixed fuzzing budget (QM_FUZZ_BUDGET seconds, default 120); a
# ThreadSanitizer build of the threaded libraries and the servers, and their tests.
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
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" "${compilers[@]}" "${linker[@]}" "${launcher[@]}" -DQM_FUZZ=ON -DQM_UNITY=ON >/dev/null
  cmake --build "$build" -j "$jobs"
}
stage build configure

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests() { (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@"); }
stage tests run_tests "$@"

# A label or name filter means a developer's partial run: skip the fuzz and thread stages.
[ $# -gt 0 ] && exit 0

# Every fuzz/<name>.cpp is a target, and the list the build wrote must hold each of them: a target
# missing from it would never be fuzzed.
check_fuzz_list() {
  local source name missing=0
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    if ! grep -qx "$name" "$build/fuzz_targets.txt"; then
      echo "fuzz $name: declared but missing from $build/fuzz_targets.txt"; missing=1
    fi
  done
  return $missing
}

# A fixed budget of wall time, shared among the targets: each gets budget × jobs / targets seconds.
export QM_FUZZ_DIR="$build"
fuzz_budget=${QM_FUZZ_BUDGET:-120}
fuzz_count=$(grep -vc '^$' "$build/fuzz_targets.txt" || true)
export QM_FUZZ_SECONDS=${QM_FUZZ_SECONDS:-$(( fuzz_budget * jobs / (fuzz_count > 0 ? fuzz_count : 1) ))}
[ "$QM_FUZZ_SECONDS" -ge 3 ] || QM_FUZZ_SECONDS=3
export QM_FUZZ_RUNS=${QM_FUZZ_RUNS:--1}
# One target: a bounded run over a copy of its seeds (libFuzzer adds what it finds to the folder).
fuzz_one() {
  local target=$1 work
  work=$(mktemp -d)
  [ -d "fuzz/corpus/$target" ] && cp -r "fuzz/corpus/$target/." "$work/"
  if "$QM_FUZZ_DIR/fuzz/$target" -runs="$QM_FUZZ_RUNS" -max_total_time="$QM_FUZZ_SECONDS" \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$QM_FUZZ_DIR/" "$work" >"$QM_FUZZ_DIR/$target.log" 2>&1; then
    echo "fuzz $target: ok ($(grep -o 'stat::number_of_executed_units: [0-9]*' "$QM_FUZZ_DIR/$target.log" | grep -o '[0-9]*$' || echo '?') inputs)"
  else
    echo "fuzz $target: FAILED"; tail -n 40 "$QM_FUZZ_DIR/$target.log"; rm -rf "$work"; return 1
  fi
  rm -rf "$work"
}
export -f fuzz_one
run_fuzz() {
  check_fuzz_list
  grep -v '^$' "$build/fuzz_targets.txt" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
}
stage fuzz run_fuzz

# Threads: the run loop and queues, URL loading, the transport, the stores, and everything that
# runs a server (the package server, the service client against the operator, the operator's
# listener), under ThreadSanitizer. Only the tests of these labels and what they link are built
# a second time.
tsan_labels='^(json|runloop|urlloading|fetcher|httpclient|upload|kvstore|sql|kitpackage|service|formapi|operator)$'
run_tsan() {
  local suppressions=$PWD/tests/support/tsan.supp targets
  # Unoptimised: a fifth less to compile, and these tests are short enough that running them
  # slower costs less than that.
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
    -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" "${compilers[@]}" "${linker[@]}" "${launcher[@]}" -DQM_TSAN=ON -DQM_UNITY=ON \
    -DQM_BENCH=OFF >/dev/null
  # Each test is named after its executable.
  mapfile -t targets < <(cd "$tsan" && ctest -N -L "$tsan_labels" | sed -n 's/^ *Test *#[0-9]*: //p')
  cmake --build "$tsan" -j "$jobs" --target "${targets[@]}"
  (cd "$tsan" && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions \
     ctest --output-on-failure -j "$jobs" --timeout 300 -L "$tsan_labels")
}
stage tsan run_tsan
