#!/usr/bin/env bash
# Runs one host script as people run the host: the program itself, in a process of its own, from
# a fresh home. Usage: bash run_script.sh QUILLMERE SCRIPT
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" --home "$work/home" --out "$work/out" --script "$2"
