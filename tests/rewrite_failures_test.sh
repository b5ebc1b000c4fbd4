#!/usr/bin/env bash
# Report rewrites that start failing part way through the search (the reports outgrow a
# file-size limit as the result list fills, as on a disk that fills up) leave the same bytes
# at every thread count: standard output, the error lines on standard error in their order,
# the exit status, and every file, the version of each rewritten report kept in place
# included. Several runs at 2 and at 8 threads each, against one run on one thread.
# Usage: rewrite_failures_test.sh PAIRMERGE EXAMPLES_DIR [RUNS]
set -u
pairmerge=$(realpath "$1")
examples=$(realpath "$2")
runs=${3:-3}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# Wine with right attribute 12 and 100 results: the main report grows to about 23 KiB over
# 182 rewrites, so it crosses this limit a third of the way through the search. Standard
# error (a few KiB of error lines) stays below it.
limit_kib=12

# run NAME THREADS: runs pairmerge in the folder NAME under the limit; standard output (its
# "Time taken" masked), standard error and the exit status land beside the folder.
run() {
  local dir=$scratch/$1
  mkdir -p "$dir"
  cp "$examples/wine.txt" "$examples/wine.classes" "$dir/"
  (
    cd "$dir" || exit 99
    # A write past the limit fails (EFBIG) instead of ending the process.
    trap '' XFSZ
    ulimit -f "$limit_kib"
    exec "$pairmerge" --threads="$2" wine.txt out 0.5 100 1 12 0
  ) 2> "$dir.stderr" | sed -E 's/Time taken-?[0-9][0-9.e+-]*$/Time taken<T>/' > "$dir.stdout"
  echo "${PIPESTATUS[0]}" > "$dir.status"
}

run t1 1
# The limit must bite part way: some rewrites of the main report put in place, later ones
# refused, each refusal named.
refusals=$(grep -c '^cannot write report file 0-0out$' "$scratch/t1.stderr")
[ "$refusals" -ge 10 ] || fail "one thread: $refusals failed rewrites of 0-0out, expected many"
[ -s "$scratch/t1/0-0out" ] || fail "one thread: no rewrite of 0-0out was put in place"
[ "$(cat "$scratch/t1.status")" = 1 ] || fail "one thread: exit status $(cat "$scratch/t1.status")"
grep -q 'above set is valid' "$scratch/t1.stdout" || fail "one thread: no rewrite on standard output"

for threads in 2 8; do
  for ((i = 1; i <= runs; i++)); do
    name=t${threads}_$i
    run "$name" "$threads"
    for part in stdout stderr status; do
      cmp -s "$scratch/t1.$part" "$scratch/$name.$part" ||
        fail "$threads threads, run $i: $part differs from one thread's"
    done
    diff -r "$scratch/t1" "$scratch/$name" > "$scratch/$name.diff" ||
      fail "$threads threads, run $i: files differ from one thread's: $(head -c 300 "$scratch/$name.diff")"
  done
done

[ "$failed" = 0 ] && echo "every thread count wrote the same bytes ($refusals failed rewrites each)"
exit "$failed"
