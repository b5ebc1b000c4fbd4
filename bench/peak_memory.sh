#!/usr/bin/env bash
# Prints the peak memory (maximum resident set, KB, from /usr/bin/time) of whole runs of a
# build and of another build (the one before the threads work, say) side by side, on the
# workloads whose peak memory is watched: pairsift on mushroom with n = 10 and n = 2 without
# pruning, pairmerge on a seeded 16-attribute table of 2,000 rows with 4 right attributes,
# on wine right 12 and on classic3 (document right, term categorical). Each figure is the
# median of the runs; both builds run with default options (the build under test uses every
# hardware thread), or with --threads=N for the build under test when THREADS=N is set.
#
#   bench/peak_memory.sh [build_dir] [other_build_dir] [runs] [data_dir]
#
# other_build_dir: a folder holding pairmerge and pairsift to compare with (skipped when
# empty or missing). Outputs are not compared here (the thread benchmarks do that).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath "${1:-$root/build}")
other_dir=${2:-}
runs=${3:-3}
data_dir=$(realpath "${4:-$root/../shared/data}")
threads_option=()
[ -n "${THREADS:-}" ] && threads_option=("--threads=$THREADS")
for program in pairmerge pairsift; do
  [ -x "$build_dir/$program" ] || { echo "no $program in $build_dir: build first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
if [ -n "$other_dir" ] && [ ! -x "$other_dir/pairmerge" ]; then
  echo "no pairmerge in $other_dir: skipping the comparison" >&2
  other_dir=""
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# peak_kb COMMAND...: the median peak memory of $runs runs in $work (output dropped; a run
# that stops for want of class labels counts, as in the other benchmarks).
peak_kb() {
  local peaks=()
  for ((i = 0; i < runs; i++)); do
    (cd "$work" && /usr/bin/time -f "%M" -o "$work/time" "$@" > /dev/null 2> /dev/null) || true
    peaks+=("$(tail -n 1 "$work/time")")
  done
  printf '%s\n' "${peaks[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

# workload NAME PROGRAM ARGS...: one line: name, this build's peak, the other's, the ratio.
workload() {
  local name=$1 program=$2
  shift 2
  local mine other ratio
  mine=$(peak_kb "$build_dir/$program" "${threads_option[@]}" "$@")
  if [ -n "$other_dir" ]; then
    other=$(peak_kb "$other_dir/$program" "$@")
    ratio=$(awk -v a="$mine" -v b="$other" 'BEGIN { printf "%.2f", a / b }')
  else
    other=-
    ratio=-
  fi
  printf '%-22s %12s %12s %10s\n' "$name" "$mine" "$other" "$ratio"
}

printf '%-22s %12s %12s %10s\n' workload "build_KB" "other_KB" "build/other"
mushroom=$data_dir/mushroom.txt
if [ -f "$mushroom" ]; then
  workload mushroom_n10 pairsift "$mushroom" out.txt 0 0 0 0 1 1 100 10 0
  workload mushroom_n2 pairsift "$mushroom" out.txt 0 0 0 0 1 1 100 2 0
else
  echo "no mushroom.txt in $data_dir: skipping mushroom" >&2
fi
python3 "$root/bench/generate_table.py" --rows 2000 --attributes 16 --distinct 50 --seed 1 \
  > "$work/t16.txt"
workload table16 pairmerge t16.txt o16 0.5 100 4 12 13 14 15 0
for name in wine classic3; do
  if [ -f "$data_dir/$name.txt" ]; then
    cp "$data_dir/$name.txt" "$work/"
    [ -f "$data_dir/$name.classes" ] && cp "$data_dir/$name.classes" "$work/"
  else
    echo "no $name.txt in $data_dir: skipping $name" >&2
  fi
done
[ -f "$work/wine.txt" ] && workload wine12 pairmerge wine.txt out 0.5 100 1 12 0
[ -f "$work/classic3.txt" ] && workload classic3 pairmerge classic3.txt out 0.5 100 1 1 1 0
exit 0
