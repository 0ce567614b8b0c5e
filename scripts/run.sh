#!/usr/bin/env bash
# Builds the application host (Release) and runs the demonstration into out/: the main road
# (scripts/demo.steps) and every tour of scripts/tour/, each from a fresh home into a folder of
# its own, with a snapshot and an outline of every screen on the way and out/index.html to look
# at them all, tour by tour. What the application logs is in each folder's log.txt.
# Usage: bash scripts/run.sh [one script of steps, run alone into out/]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build=${QM_RUN_BUILD_DIR:-build-release}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${QM_JOBS:-$(nproc)}" --target quillmere

scripts=("$@")
[ ${#scripts[@]} -eq 0 ] && scripts=(scripts/demo.steps scripts/tour/*.steps)
mkdir -p out
# What an earlier run left would change what the scripts see, or mix old pictures in.
rm -rf out/home out/*.png out/*.txt out/index.html
for script in "${scripts[@]}"; do
  rm -rf "out/$(basename "$script" .steps)"
done
args=()
for script in "${scripts[@]}"; do args+=(--script "$script"); done
"$build/host/quillmere" --home out/home --out out "${args[@]}"
echo "Pictures: $PWD/out/; open $PWD/out/index.html"
