#!/usr/bin/env bash
# Times whole pairsift runs: on a seeded random transaction file or on a given file, several
# runs in a scratch directory with the console sent to /dev/null; prints every run's wall
# seconds and peak memory (from /usr/bin/time), then the median wall time.
#
#   bench/pairsift_bench.sh [-n RUNS] [-b BINARY] generate ROWS ITEMS DENSITY [SEED] [-- ARGS]
#   bench/pairsift_bench.sh [-n RUNS] [-b BINARY] file PATH [-- ARGS]
#
# ARGS are pairsift's arguments after the output file (switches 1 to 4, l, r,
# number_of_result, n, m); default: 0 1 1 1 1 1 100 50 0.
# Examples:
#   bench/pairsift_bench.sh generate 100000 100 0.3
#   bench/pairsift_bench.sh file ../shared/data/mushroom.txt -- 0 0 0 0 1 1 100 2 0
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
binary=$root/build/pairsift
while getopts "n:b:" option; do
  case $option in
    n) runs=$OPTARG ;;
    b) binary=$OPTARG ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mode=${1:-}
shift || true
case $mode in
  generate)
    rows=$1 items=$2 density=$3
    seed=1
    shift 3
    if [ $# -gt 0 ] && [ "$1" != "--" ]; then seed=$1; shift; fi
    input=$scratch/transactions.txt
    python3 "$root/bench/make_transactions.py" "$rows" "$items" "$density" "$seed" > "$input"
    label="generated: $rows rows, $items items, density $density, seed $seed"
    ;;
  file)
    input=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    shift
    label="file: $input"
    ;;
  *) sed -n '2,13p' "$0"; exit 2 ;;
esac
[ "${1:-}" = "--" ] && shift
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(0 1 1 1 1 1 100 50 0)

[ -x "$binary" ] || { echo "no pairsift binary at $binary (build first)"; exit 2; }
echo "$label"
echo "pairsift <input> out.txt ${args[*]}"
cd "$scratch"
walls=()
for run in $(seq 1 "$runs"); do
  /usr/bin/time -f "%e %M" -o time.txt "$binary" "$input" out.txt "${args[@]}" > /dev/null
  read -r wall peak < time.txt
  echo "run $run: ${wall} s wall, peak ${peak} KB"
  walls+=("$wall")
done
median=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "median wall: $median s"
