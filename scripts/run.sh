#!/usr/bin/env bash
# Builds the application host (Release) and runs the demonstration script into out/: the
# application launched signed out, then signed in, with a snapshot and an outline of every screen
# on the way and out/index.html to look at them in order.
# Usage: bash scripts/run.sh [another script of steps]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build=${QM_RUN_BUILD_DIR:-build-release}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${QM_JOBS:-$(nproc)}" --target quillmere

mkdir -p out
rm -f out/*.png out/*.txt out/index.html
# The script starts from a first launch: what an earlier run stored would change what it sees.
rm -rf out/home
"$build/host/quillmere" --home out/home --out out --script "${1:-scripts/demo.steps}"
echo "Pictures: $PWD/out/*.png; open $PWD/out/index.html"
