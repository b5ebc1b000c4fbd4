#!/usr/bin/env bash
# pairsift-mpi under mpiexec on 1, 2 and 4 processes of 1 and 2 threads each, against
# pairsift on one thread: standard output, standard error, every file and the exit status
# must be the same, on seeded transaction files with and without pruning, a run that fails,
# a long run stopped with a checkpoint and the run that resumes it.
# Usage: mpi_sift_runs_test.sh PAIRSIFT PAIRSIFT_MPI MPIEXEC BENCH_DIR
set -u
pairsift=$(realpath "$1")
pairsift_mpi=$(realpath "$2")
mpiexec=$3
bench=$(realpath "$4")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
unclocked() { sed -E 's/Time taken-?[0-9][0-9.e+-]*$/Time taken/' "$1"; }

# 400 rows of 24 items, dense enough that every starting pair grows deep under --grow=all;
# 300 sparser rows of 40 items.
python3 "$bench/make_transactions.py" 400 24 0.35 5 > "$scratch/a.txt"
python3 "$bench/make_transactions.py" 300 40 0.15 9 > "$scratch/b.txt"

fresh() {
  mkdir -p "$1"
  cp "$scratch/a.txt" "$scratch/b.txt" "$1/"
}

# Every file a run left in DIR (standard output and error, status, reports) but the inputs.
listing() {
  (cd "$1" && find . -type f | sort | grep -v -x -F -e ./a.txt -e ./b.txt)
}

# same REF DIR WHERE: the two runs left the same bytes.
same() {
  local ref=$1 dir=$2 where=$3
  cmp -s <(unclocked "$ref/stdout") <(unclocked "$dir/stdout") ||
    fail "$where: standard output differs"
  cmp -s <(listing "$ref") <(listing "$dir") || fail "$where: other files"
  while read -r f; do
    [ "$f" = ./stdout ] && continue
    cmp -s "$ref/$f" "$dir/$f" || fail "$where: $f differs"
  done < <(listing "$ref")
}

# compare NAME ARGS...: the plain program on one thread, then every process and thread count.
compare() {
  local name=$1
  shift
  local ref=$scratch/$name/ref
  fresh "$ref"
  (cd "$ref" && "$pairsift" --threads=1 "$@" > stdout 2> stderr; echo $? > status)
  for processes in 1 2 4; do
    for threads in 1 2; do
      local dir=$scratch/$name/n${processes}t$threads
      fresh "$dir"
      (cd "$dir" && "$mpiexec" -n "$processes" "$pairsift_mpi" --threads="$threads" "$@" \
         > stdout 2> stderr; echo $? > status)
      same "$ref" "$dir" "$name on $processes processes x $threads threads"
    done
  done
}

compare grown --grow=all a.txt out.txt 0 0 0 0 1 1 100 12 0
compare pruned --tsv=out.tsv --grow=all a.txt out.txt 0 1 1 1 2 1 50 12 0
compare technique4 b.txt out.txt 0 0 0 1 1 1 80 25 3
compare bounded --max-x=2 --exclude=3 --grow=all --rank=set b.txt out.txt 0 0 0 0 1 1 60 20 0
compare missing_input none.txt out.txt 0 0 0 0 1 1 50 10 0
compare stopped --checkpoint=run.ck --stop-after=40 --grow=all a.txt out.txt 0 0 0 0 1 1 100 12 0

# The stopped run resumed to its end, by the plain program and by every process count.
ref=$scratch/stopped/ref
(cd "$ref" && "$pairsift" --threads=1 --resume=run.ck --grow=all a.txt out.txt 0 0 0 0 1 1 100 12 0 \
   > stdout2 2> stderr2; echo $? > status2)
for processes in 1 4; do
  dir=$scratch/stopped/n${processes}t2
  (cd "$dir" && "$mpiexec" -n "$processes" "$pairsift_mpi" --threads=2 --resume=run.ck \
     --grow=all a.txt out.txt 0 0 0 0 1 1 100 12 0 > stdout2 2> stderr2; echo $? > status2)
  mv "$dir/stdout2" "$dir/stdout.resumed" && mv "$dir/stderr2" "$dir/stderr.resumed"
  mv "$dir/status2" "$dir/status.resumed"
  resumed_ref=$scratch/stopped/resumed_ref
  rm -rf "$resumed_ref" && cp -r "$ref" "$resumed_ref"
  mv "$resumed_ref/stdout2" "$resumed_ref/stdout.resumed"
  mv "$resumed_ref/stderr2" "$resumed_ref/stderr.resumed"
  mv "$resumed_ref/status2" "$resumed_ref/status.resumed"
  cmp -s <(unclocked "$resumed_ref/stdout.resumed") <(unclocked "$dir/stdout.resumed") ||
    fail "resumed on $processes processes: standard output differs"
  for f in stderr.resumed status.resumed out.txt run.ck; do
    cmp -s "$resumed_ref/$f" "$dir/$f" || fail "resumed on $processes processes: $f differs"
  done
done
grep -q -x 0 "$ref/status2" || fail "the resumed run ended with $(cat "$ref/status2")"

[ "$failed" = 0 ] && echo "all runs alike"
exit "$failed"
