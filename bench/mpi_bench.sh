#!/usr/bin/env bash
# Times pairmerge-mpi on 4 processes of 2 threads against pairmerge on one process of 8
# threads, on the seeded 16-attribute bench table (2000 rows, 4 right attributes: 61425
# pairs), both with --quiet; checks that both leave the same reports, and prints process 0's
# commit rate (pairs per second of its time in commits: the rate it keeps up with when the
# other processes only evaluate) and the result bytes that came back per pair. Then the same
# for pairsift-mpi against pairsift on mushroom n = 10 without pruning (from data_dir, skipped
# when it is not there): the set pairs valued elsewhere and committed on process 0, and the
# bytes per valued pair of the traces that came back.
#
#   bench/mpi_bench.sh [build_dir] [mpiexec] [data_dir]
#
# build_dir: a build with -DPAIRMINING_MPI=ON (default build-mpi); data_dir: default
# ../shared/data beside the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath "${1:-$root/build-mpi}")
mpiexec=${2:-mpiexec.mpich}
data_dir=${3:-$root/../shared/data}
for program in pairmerge pairmerge-mpi pairsift pairsift-mpi; do
  [ -x "$build_dir/$program" ] || { echo "no $program in $build_dir: build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/generate_table.py" --rows 2000 --attributes 16 --distinct 100 --seed 1 \
  > "$work/g16.txt"
args=(--quiet --no-evaluation g16.txt out.txt 0.5 100 4 12 13 14 15 0)

# seconds DIR COMMAND...: runs the command in DIR (holding the table), prints its seconds.
seconds() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$work/g16.txt" "$dir/"
  local start end
  start=$(date +%s.%N)
  (cd "$dir" && "$@" > stdout 2> stderr) || { echo "failed: $*" >&2; cat "$dir/stderr" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

one=$(seconds "$work/one" "$build_dir/pairmerge" --threads=8 "${args[@]}")
export PAIRMINING_MPI_STATS=$work/stats
four=$(seconds "$work/four" "$mpiexec" -n 4 "$build_dir/pairmerge-mpi" --threads=2 "${args[@]}")
unset PAIRMINING_MPI_STATS
for f in out.txt mi.txt recall.txt opp_recall.txt; do
  cmp -s "$work/one/$f" "$work/four/$f" || { echo "table16: $f differs" >&2; exit 1; }
done

stat() { awk -v k="$1" '$1 == k { print $2 }' "$work/stats"; }
pairs=$(stat pairs)
bytes=$(stat result_bytes)
commit=$(stat commit_seconds)
printf 'table16 (%s pairs): 1 process x 8 threads %.2f s, 4 processes x 2 threads %.2f s, ratio %.2f\n' \
  "$pairs" "$one" "$four" "$(echo "$four / $one" | bc -l)"
printf 'process 0 commits %.0f pairs per second (%.3f s in commits); %.1f result bytes per pair\n' \
  "$(echo "$pairs / ($commit + 0.000001)" | bc -l)" "$commit" "$(echo "$bytes / $pairs" | bc -l)"

if [ ! -f "$data_dir/mushroom.txt" ]; then
  echo "pairsift mushroom n=10 without pruning: skipped (no $data_dir/mushroom.txt)"
  exit 0
fi
# sift_seconds DIR COMMAND...: as seconds, on mushroom; the best of three runs.
sift_seconds() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$data_dir/mushroom.txt" "$dir/"
  local best="" start end took
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    (cd "$dir" && "$@" > stdout 2> stderr) || { echo "failed: $*" >&2; cat "$dir/stderr" >&2; exit 1; }
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then best=$took; fi
  done
  echo "$best"
}
sift_args=(--quiet mushroom.txt out.txt 0 0 0 0 1 1 100 10 0)
one=$(sift_seconds "$work/sift_one" "$build_dir/pairsift" --threads=8 "${sift_args[@]}")
export PAIRMINING_MPI_STATS=$work/stats
four=$(sift_seconds "$work/sift_four" "$mpiexec" -n 4 "$build_dir/pairsift-mpi" --threads=2 \
  "${sift_args[@]}")
unset PAIRMINING_MPI_STATS
for f in out.txt out.txtmerge.txt mi.txt recall.txt opp_recall.txt; do
  cmp -s "$work/sift_one/$f" "$work/sift_four/$f" || { echo "mushroom: $f differs" >&2; exit 1; }
done
pairs=$(stat pairs)
bytes=$(stat result_bytes)
commit=$(stat commit_seconds)
printf 'mushroom n=10 without pruning (%s set pairs valued on %s jobs of the walk and %s handed back): 1 process x 8 threads %.2f s, 4 processes x 2 threads %.2f s, ratio %.2f\n' \
  "$pairs" "$(stat jobs)" "$(stat handed_back)" "$one" "$four" "$(echo "$four / $one" | bc -l)"
printf 'process 0 commits %.0f set pairs per second (%.3f s in commits); %.1f result bytes per valued pair\n' \
  "$(echo "$pairs / ($commit + 0.000001)" | bc -l)" "$commit" "$(echo "$bytes / $pairs" | bc -l)"
