#!/usr/bin/env bash
# Wall time of a whole `pairsift --quiet` run (default thread count) against the pairwise
# step alone written with numpy and scipy (../shared/peers/cooc.py, run with Debian's
# /usr/bin/python3 and python3-scipy), on retail (n = 8235) and T10I4D100K (n = 500),
# switches 0 1 1 1 1 1 and 100 results. Each figure is the best of the runs; the ratio is
# the peer's time over pairsift's (above 1: pairsift is faster).
#
#   bench/peer_compare.sh [build_dir] [runs] [data_dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath "${1:-$root/build}")
runs=${2:-3}
data_dir=$(realpath "${3:-$root/../shared/data}")
peer=$root/../shared/peers/cooc.py
[ -x "$build_dir/pairsift" ] || { echo "no pairsift in $build_dir: build first" >&2; exit 1; }
[ -f "$peer" ] || { echo "no peer script at $peer" >&2; exit 1; }
/usr/bin/python3 -c 'import scipy' 2>/dev/null ||
  { echo "needs Debian's python3-scipy for /usr/bin/python3" >&2; exit 1; }

scratch_parent=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
work=$(mktemp -d "$scratch_parent/peer.XXXXXX")
trap 'rm -rf "$work"' EXIT

# best_wall COMMAND...: the least wall seconds of $runs runs (output thrown away).
best_wall() {
  local best=""
  for _ in $(seq "$runs"); do
    rm -rf "$work/run" && mkdir "$work/run"
    (cd "$work/run" && /usr/bin/time -f "%e" -o "$work/time" "$@" > /dev/null 2>&1) || true
    local t
    t=$(tail -n 1 "$work/time")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

printf "%-26s %12s %12s %8s\n" workload "pairsift s" "peer s" ratio
compare() {
  local label=$1 file=$2 n=$3
  [ -f "$file" ] || { echo "$label: no $file, skipped"; return; }
  local ours theirs
  ours=$(best_wall "$build_dir/pairsift" --quiet "$file" out 0 1 1 1 1 1 100 "$n" 0)
  theirs=$(best_wall /usr/bin/python3 "$peer" "$file" mi "$n" 100)
  printf "%-26s %12s %12s %8s\n" "$label" "$ours" "$theirs" \
    "$(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
}
compare "retail n=8235" "$data_dir/retail.txt" 8235
compare "T10I4D100K n=500" "$data_dir/T10I4D100K.txt" 500
