#!/usr/bin/env bash
# pairmerge-mpi under mpiexec on 1, 2 and 4 processes of 1 and 2 threads each, against
# pairmerge on one thread: standard output, standard error, every file and the exit status
# must be the same, on seeded tables, the bundled examples, a run that fails and a long run
# stopped with a checkpoint.
# Usage: mpi_runs_test.sh PAIRMERGE PAIRMERGE_MPI MPIEXEC BENCH_DIR EXAMPLES_DIR
set -u
pairmerge=$(realpath "$1")
pairmerge_mpi=$(realpath "$2")
mpiexec=$3
bench=$(realpath "$4")
examples=$(realpath "$5")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
unclocked() { sed -E 's/Time taken-?[0-9][0-9.e+-]*$/Time taken/' "$1"; }

# 10 attributes, 8 left and 2 right: 765 pairs; 13 attributes, 11 left: 6141 pairs, with
# progress lines.
python3 "$bench/generate_table.py" --rows 200 --attributes 10 --distinct 20 --seed 3 \
  > "$scratch/a.txt"
python3 "$bench/generate_table.py" --rows 120 --attributes 13 --distinct 30 --seed 5 \
  > "$scratch/b.txt"

fresh() {
  mkdir -p "$1"
  cp "$scratch/a.txt" "$scratch/b.txt" "$examples/wine.txt" "$examples/wine.classes" \
    "$examples/iris_rowid.txt" "$examples/iris_rowid.classes" "$1/"
}

# Every file a run left in DIR (standard output and error, status, reports) but the inputs.
listing() {
  (cd "$1" && find . -type f | sort | grep -v -x -F -e ./a.txt -e ./b.txt -e ./wine.txt \
     -e ./wine.classes -e ./iris_rowid.txt -e ./iris_rowid.classes)
}

# compare NAME ARGS...: the plain program on one thread, then every process and thread count.
compare() {
  local name=$1
  shift
  local ref=$scratch/$name/ref
  fresh "$ref"
  (cd "$ref" && "$pairmerge" --threads=1 "$@" > stdout 2> stderr; echo $? > status)
  for processes in 1 2 4; do
    for threads in 1 2; do
      local dir=$scratch/$name/n${processes}t$threads
      fresh "$dir"
      (cd "$dir" && "$mpiexec" -n "$processes" "$pairmerge_mpi" --threads="$threads" "$@" \
         > stdout 2> stderr; echo $? > status)
      local where="$name on $processes processes x $threads threads"
      cmp -s <(unclocked "$ref/stdout") <(unclocked "$dir/stdout") ||
        fail "$where: standard output differs"
      cmp -s <(listing "$ref") <(listing "$dir") || fail "$where: other files"
      while read -r f; do
        [ "$f" = ./stdout ] && continue
        cmp -s "$ref/$f" "$dir/$f" || fail "$where: $f differs"
      done < <(listing "$ref")
    done
  done
}

compare seeded_a --no-evaluation a.txt out.txt 0.5 50 2 8 9 0
compare seeded_b --tsv=out.tsv --no-evaluation b.txt out.txt 0.5 50 2 11 12 0
compare bounded --max-x=3 --exclude=4 --no-evaluation b.txt out.txt 0.5 30 2 11 12 0
compare wine wine.txt out.txt 0.5 100 1 12 0
compare iris --quiet --tsv=out.tsv iris_rowid.txt out.txt 0.5 20 1 1 0
compare missing_input none.txt out.txt 0.5 20 1 1 0
compare stopped --checkpoint=run.ck --stop-after=700 --no-evaluation b.txt out.txt 0.5 50 2 11 12 0

[ "$failed" = 0 ] && echo "all runs alike"
exit "$failed"
