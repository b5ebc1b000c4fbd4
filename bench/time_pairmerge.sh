#!/usr/bin/env bash
# Times whole pairmerge runs on seeded generated tables and, when they are present, on the
# real data sets. Console output goes to /dev/null; each figure is the median wall time of
# the runs, in seconds.
#
#   bench/time_pairmerge.sh [build_dir] [runs] [data_dir]
#
# Generated tables: 10,000 and 20,000 rows, 7 attributes of about 50 distinct values,
# attributes 4, 5 and 6 on the right (so 4 left and 3 right attributes: 105 pairs),
# 100 results. Data sets: classic3.txt and cstr.txt with the document as right attribute
# and the term categorical.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build}
runs=${2:-5}
data_dir=${3:-$root/../shared/data}
binary=$build_dir/pairmerge
[ -x "$binary" ] || { echo "no pairmerge in $build_dir: build first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# median_seconds RUNS COMMAND...: median wall time of RUNS runs (in $work, output dropped).
median_seconds() {
  local n=$1
  shift
  local times=()
  for ((i = 0; i < n; i++)); do
    local start end
    start=$(date +%s.%N)
    (cd "$work" && "$@" > /dev/null)
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'
}

for rows in 10000 20000; do
  table=$work/table_$rows.txt
  python3 "$root/bench/generate_table.py" --rows "$rows" --attributes 7 --distinct 50 \
    --seed 1 > "$table"
  echo "generated $rows rows, 4 left x 3 right attributes, ~50 values each:" \
    "$(median_seconds "$runs" "$binary" "$table" out.txt 0.5 100 3 4 5 6 0) s"
done

for name in classic3 cstr; do
  if [ -f "$data_dir/$name.txt" ]; then
    cp "$data_dir/$name.txt" "$work/"
    [ -f "$data_dir/$name.classes" ] && cp "$data_dir/$name.classes" "$work/"
    echo "$name.txt (document right, term categorical):" \
      "$(median_seconds "$runs" "$binary" "$name.txt" out 0.5 100 1 1 1 0) s"
  fi
done
