#!/usr/bin/env bash
# A process of a pairmerge-mpi or pairsift-mpi run killed mid-run (SIGKILL to process 1 of 3, the launcher
# asked to keep the others running): every process ends within seconds, process 0 writes
# one line on standard error and ends with status 1 (when the launcher's notice reached
# it), and every report is whole.
# Usage: mpi_failure_test.sh PAIRMERGE_MPI|PAIRSIFT_MPI MPIEXEC BENCH_DIR [sift]
set -u
program_mpi=$(realpath "$1")
mpiexec=$2
bench=$(realpath "$3")
kind=${4:-merge}

scratch=$(mktemp -d)
launcher=
cleanup() {
  [ -n "$launcher" ] && kill "$launcher" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

if [ "$kind" = sift ]; then
  # 3000 rows of 50 items, every starting pair grown: about a minute on three processes.
  python3 "$bench/make_transactions.py" 3000 50 0.3 7 > "$scratch/t.txt"
  args=(--grow=all t.txt out.txt 0 0 0 0 1 1 50 25 0)
else
  # 16 attributes, 14 left and 2 right: 49149 pairs of 20000 rows, a run of far longer than
  # the test waits for even on a fast idle machine.
  python3 "$bench/generate_table.py" --rows 20000 --attributes 16 --distinct 30 --seed 7 \
    > "$scratch/t.txt"
  args=(--no-evaluation t.txt out.txt 0.5 50 2 14 15 0)
fi
cd "$scratch" || exit 1
PAIRMINING_MPI_STATS=$scratch/stats "$mpiexec" -disable-auto-cleanup -n 3 "$program_mpi" \
  --threads=1 --quiet "${args[@]}" > stdout 2> stderr &
launcher=$!

# The processes of the run: the launcher's proxy's children, by the rank the launcher gave.
rank_pid() {
  local proxy pid
  for proxy in $(pgrep -P "$launcher"); do
    for pid in $(pgrep -P "$proxy"); do
      if tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -q -x "PMI_RANK=$1"; then
        echo "$pid"
        return
      fi
    done
  done
}

# Mid-run: past the first rewrite of the reports (pairsift writes its reports at the end
# only: a few seconds in).
if [ "$kind" = sift ]; then
  sleep 3
  kill -0 "$launcher" 2>/dev/null || fail "the run ended before a process was killed"
else
  for _ in $(seq 200); do
    [ -f mi.txt ] && break
    sleep 0.1
  done
  [ -f mi.txt ] || fail "the run did not rewrite its reports"
fi
# Past the burst of rewrites at the start, which process 0 writes between two looks at
# the other processes.
sleep 2
pids=("$(rank_pid 0)" "$(rank_pid 1)" "$(rank_pid 2)")
[ -n "${pids[0]}" ] && [ -n "${pids[1]}" ] && [ -n "${pids[2]}" ] ||
  fail "the processes of the run were not found: ${pids[*]}"
start=$(date +%s)
kill -KILL "${pids[1]}"
for _ in $(seq 300); do
  kill -0 "$launcher" 2>/dev/null || break
  sleep 0.1
done
seconds=$(( $(date +%s) - start ))
if kill -0 "$launcher" 2>/dev/null; then
  fail "the run still goes on $seconds seconds after a process was killed"
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
else
  launcher=
fi
for pid in "${pids[0]}" "${pids[2]}"; do
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && fail "process $pid still runs"
done
[ "$seconds" -le 10 ] || fail "the run took $seconds seconds to end"
# MPICH's launcher (4.0) kills every process soon after one ended, even when asked not to,
# and now and then before its notice reaches them: process 0 then ends without its line.
# When it had the notice, the line is its only text and its status is 1.
# The kill can also come between the line and the status process 0 records on its way out.
if [ -s stderr ] || [ -s stats ]; then
  [ "$(cat stderr)" = "a process of the run ended before the run was done" ] ||
    fail "standard error: $(head -c 500 stderr)"
  if grep -q '^status ' stats 2>/dev/null; then
    grep -q -x 'status 1' stats || fail "process 0's status: $(cat stats)"
  else
    echo "note: the launcher ended process 0 before it recorded its status"
  fi
else
  echo "note: the launcher ended process 0 before its notice of the failure"
fi
for f in *out*.txt; do
  [ -f "$f" ] && [ "$(tail -c 1 "$f" | od -An -c | tr -d ' ')" != '\n' ] && fail "$f ends mid-line"
done

[ "$failed" = 0 ] && echo "the run ended on every process with one line"
exit "$failed"
