#!/usr/bin/env bash
# Builds and runs bench/memory_scaling.cpp: the speed-up threads can get on this machine
# from random reads and writes into table-sized arrays of their own (the bound on the
# thread scaling of pairmerge on a table of hundreds of thousands of rows).
#
#   bench/memory_scaling.sh [max_threads=8]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-g++}" -std=c++20 -O2 -pthread "$root/bench/memory_scaling.cpp" -o "$work/memory_scaling"
"$work/memory_scaling" "${1:-8}"
