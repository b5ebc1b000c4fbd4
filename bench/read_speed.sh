#!/usr/bin/env bash
# Times pairmerge's readers alone on one seeded table written two ways: as a weighted table
# and as a CSV (and TSV) table with a header line and a weight column, the same numbers in
# the same text. Builds bench/read_speed.cpp against the build's libraries, checks that both
# readers fill the same table, and prints the best time of each over the rounds.
#
#   bench/read_speed.sh [build_dir] [rows=1000000] [attributes=8] [rounds=5]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath "${1:-$root/build}")
rows=${2:-1000000}
attributes=${3:-8}
rounds=${4:-5}
for lib in libpairmerge_lib.a libengine.a; do
  [ -f "$build_dir/$lib" ] || { echo "no $lib in $build_dir: build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-g++}" -std=c++20 -O2 -I"$root" "$root/bench/read_speed.cpp" \
  "$build_dir/libpairmerge_lib.a" "$build_dir/libengine.a" -pthread -o "$work/read_speed"

python3 "$root/bench/generate_table.py" --rows "$rows" --attributes "$attributes" \
  --distinct 200 --seed 9 > "$work/table.txt"
# The same fields behind a header of names, the weight last as in the weighted table.
awk -v n="$attributes" 'NR == 1 { for (i = 1; i <= n; i++) printf "a%d,", i - 1; print "weight" }
     NR > 2 { gsub(/ /, ","); print }' "$work/table.txt" > "$work/table.csv"
tr ',' '\t' < "$work/table.csv" > "$work/table.tsv"
ls -l "$work"/table.* | awk '{ print $5, $NF }' | sed "s|$work/||"
"$work/read_speed" "$work/table.txt" "$work/table.csv" csv weight --rounds "$rounds"
"$work/read_speed" "$work/table.txt" "$work/table.tsv" tsv weight --rounds "$rounds" | tail -n 3
