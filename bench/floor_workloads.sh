#!/usr/bin/env bash
# Process CPU time (user + system) and peak memory of whole runs at --threads=1 on the
# workloads whose distance from the least work they need is watched: pairsift on retail
# (n = 8235 and n = 1000), T10I4D100K (n = 100) and mushroom (n = 10, no pruning); pairmerge
# on classic3 (document right, term categorical), wine (right 12), a seeded 569-row table of
# 8 attributes (right 6 7) and a seeded 640,000-row table of 7 attributes (right 4 5 6).
# Standard output goes to /dev/null and the reports to a folder in /dev/shm when there is
# one, so the file system's cost of the report rewrites stays out of the figures. Each
# figure is the best of the runs. With another build folder, its figures are printed beside.
#
#   bench/floor_workloads.sh [build_dir] [other_build_dir] [runs] [data_dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath "${1:-$root/build}")
other_dir=${2:-}
runs=${3:-3}
data_dir=$(realpath "${4:-$root/../shared/data}")
for program in pairmerge pairsift; do
  [ -x "$build_dir/$program" ] || { echo "no $program in $build_dir: build first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
[ -n "$other_dir" ] && other_dir=$(realpath "$other_dir")

scratch_parent=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
work=$(mktemp -d "$scratch_parent/floor.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/generate_table.py" --rows 569 --attributes 8 --distinct 500 --seed 1 \
  > "$work/t569.txt"
python3 "$root/bench/generate_table.py" --rows 640000 --attributes 7 --distinct 50 --seed 1 \
  > "$work/t640k.txt"

# best BUILD PROGRAM ARGS...: "cpu_seconds peak_kb" of the best of $runs runs.
best() {
  local build=$1 program=$2
  shift 2
  local best_cpu="" best_kb=""
  for _ in $(seq "$runs"); do
    rm -rf "$work/run" && mkdir "$work/run"
    (cd "$work/run" && /usr/bin/time -f "%U %S %M" -o "$work/time" \
       "$build/$program" --quiet --threads=1 "$@" > /dev/null 2> "$work/stderr") || true
    read -r user system kb < <(tail -n 1 "$work/time")
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then
      best_cpu=$cpu
      best_kb=$kb
    fi
  done
  echo "$best_cpu $best_kb"
}

printf "%-34s %10s %10s" workload "cpu s" "peak MB"
[ -n "$other_dir" ] && printf " %10s %10s" "other s" "other MB"
echo
workload() {
  local label=$1
  shift
  read -r cpu kb < <(best "$build_dir" "$@")
  printf "%-34s %10s %10d" "$label" "$cpu" $((kb / 1024))
  if [ -n "$other_dir" ]; then
    read -r cpu kb < <(best "$other_dir" "$@")
    printf " %10s %10d" "$cpu" $((kb / 1024))
  fi
  echo
}
if [ -f "$data_dir/retail.txt" ]; then
  workload "pairsift retail n=8235" pairsift "$data_dir/retail.txt" out 0 1 1 1 1 1 100 8235 0
  workload "pairsift retail n=1000" pairsift "$data_dir/retail.txt" out 0 1 1 1 1 1 100 1000 0
fi
if [ -f "$data_dir/T10I4D100K.txt" ]; then
  workload "pairsift T10I4D100K n=100" pairsift "$data_dir/T10I4D100K.txt" out 0 1 1 1 1 1 100 100 0
fi
if [ -f "$data_dir/mushroom.txt" ]; then
  workload "pairsift mushroom n=10 no pruning" pairsift "$data_dir/mushroom.txt" out 0 0 0 0 1 1 100 10 0
fi
if [ -f "$data_dir/classic3.txt" ]; then
  workload "pairmerge classic3" pairmerge "$data_dir/classic3.txt" out 0.5 100 1 1 1 0
fi
workload "pairmerge wine right 12" pairmerge "$root/examples/wine.txt" out 0.5 100 1 12 0
workload "pairmerge 569x8 right 6 7" pairmerge "$work/t569.txt" out 0.5 100 2 6 7 0
workload "pairmerge 640k rows right 4 5 6" pairmerge "$work/t640k.txt" out 0.5 100 3 4 5 6 0
