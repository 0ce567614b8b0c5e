#!/usr/bin/env bash
# Times the demonstration as a person would feel it: the host that scripts/run.sh builds runs
# scripts/demo.steps (or the script given) from a fresh home, pinned to one core, and this prints
# the run's wall and CPU seconds. Its pictures and outlines go to a folder of their own, so two
# runs' pictures can be compared file by file.
# Usage: bash scripts/time_demo.sh [output folder, default out/timed] [script]
# QM_CORE picks the core (default 0): on a shared machine, one nobody else is pinned to.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${QM_RUN_BUILD_DIR:-build-release}
host="$build/host/quillmere"
[ -x "$host" ] || { echo "no $host: build it with bash scripts/run.sh" >&2; exit 1; }
out=${1:-out/timed}
script=${2:-scripts/demo.steps}

rm -rf "$out"
mkdir -p "$out"
TIMEFORMAT="demonstration: %R s wall, %U s user + %S s system CPU on one core"
time taskset -c "${QM_CORE:-0}" "$host" --home "$out/home" --out "$out" --script "$script" >"$out/stdout.txt" 2>"$out/stderr.txt"
