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
# The runs happen in a scratch folder: a relative build folder is resolved first.
[ -d "$build_dir" ] || { echo "no build folder $build_dir: build first" >&2; exit 1; }
build_dir=$(cd "$build_dir" && pwd)
binary=$build_dir/pairmerge
[ -x "$binary" ] || { echo "no pairmerge in $build_dir: build first" >&2; exit 1; }
"$binary" --version > /dev/null 2>&1 || { echo "$binary cannot be run" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# median_seconds RUNS COMMAND...: median wall time of RUNS runs (in $work, output dropped).
# A run that fails ends the script (its message on standard error) instead of being timed;
# only a cluster evaluation stopped for want of class labels (the generated tables have
# none) counts as a finished run.
median_seconds() {
  local n=$1
  shift
  local times=()
  for ((i = 0; i < n; i++)); do
    local start end
    start=$(date +%s.%N)
    local status=0
    (cd "$work" && "$@" > /dev/null 2> "$work/stderr") || status=$?
    if [ "$status" != 0 ] &&
       ! { [ "$status" = 1 ] && grep -q '^cluster evaluation stopped' "$work/stderr"; }; then
      echo "run failed (exit status $status): $*" >&2
      cat "$work/stderr" >&2
      return 1
    fi
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'
}

for rows in 10000 20000; do
  table=$work/table_$rows.txt
  python3 "$root/bench/generate_table.py" --rows "$rows" --attributes 7 --distinct 50 \
    --seed 1 > "$table"
  seconds=$(median_seconds "$runs" "$binary" "$table" out.txt 0.5 100 3 4 5 6 0)
  echo "generated $rows rows, 4 left x 3 right attributes, ~50 values each: $seconds s"
done

for name in classic3 cstr; do
  if [ -f "$data_dir/$name.txt" ]; then
    cp "$data_dir/$name.txt" "$work/"
    [ -f "$data_dir/$name.classes" ] && cp "$data_dir/$name.classes" "$work/"
    seconds=$(median_seconds "$runs" "$binary" "$name.txt" out 0.5 100 1 1 1 0)
    echo "$name.txt (document right, term categorical): $seconds s"
  fi
done
