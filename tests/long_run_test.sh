#!/usr/bin/env bash
# Long pairmerge runs stopped and resumed: runs stopped after 1, several and nearly all
# committed pairs (--stop-after), stopped several times over, and stopped by SIGTERM at a
# random moment, each resumed at another thread count, give the reports and (joined) the
# standard output of one uninterrupted run. Checkpoints that are damaged, truncated, of
# another run or not checkpoints at all are refused with one line, and nothing is written;
# a checkpoint that cannot be written leaves the previous one in place.
# Usage: long_run_test.sh PAIRMERGE BENCH_DIR EXAMPLES_DIR [SIGNAL_ROUNDS]
set -u
pairmerge=$(realpath "$1")
bench=$(realpath "$2")
examples=$(realpath "$3")
signal_rounds=${4:-3}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
# Standard output without its closing "Time taken" figure.
unclocked() { sed -E 's/Time taken-?[0-9][0-9.e+-]*$/Time taken/' "$1"; }

# 10 attributes, 8 left and 2 right: 255 x 3 = 765 pairs, 1000 the first progress lines.
python3 "$bench/generate_table.py" --rows 200 --attributes 10 --distinct 20 --seed 3 \
  > "$scratch/a.txt"
# 13 attributes, 11 left and 2 right: 6141 pairs, long enough to be stopped by a signal.
python3 "$bench/generate_table.py" --rows 600 --attributes 13 --distinct 30 --seed 5 \
  > "$scratch/b.txt"
a_args=(--no-evaluation a.txt out.txt 0.5 50 2 8 9 0)
b_args=(--no-evaluation b.txt out.txt 0.5 50 2 11 12 0)
iris_args=(--tsv=out.tsv iris_rowid.txt out.txt 0.5 20 1 1 0)
reports="out.txt 0-0out.txt recall.txt mi.txt opp_recall.txt"

# fresh DIR: a folder holding the inputs.
fresh() {
  mkdir -p "$1"
  cp "$scratch/a.txt" "$scratch/b.txt" "$examples/iris_rowid.txt" "$examples/iris_rowid.classes" \
    "$1/"
}

# reference NAME ARGS...: the uninterrupted run on one thread, in folder ref_NAME.
reference() {
  local dir=$scratch/ref_$1
  shift
  fresh "$dir"
  (cd "$dir" && "$pairmerge" --threads=1 "$@" > stdout 2> stderr) || true
}

# same NAME DIR FILES...: DIR's stdout (joined) and files equal those of the reference NAME.
same() {
  local name=$1 dir=$2
  shift 2
  cmp -s <(unclocked "$scratch/ref_$name/stdout") <(unclocked "$dir/joined") ||
    fail "$dir: joined standard output differs from the uninterrupted run"
  for f in "$@"; do
    cmp -s "$scratch/ref_$name/$f" "$dir/$f" || fail "$dir: $f differs from the uninterrupted run"
  done
}

# chain NAME "N1:T1 N2:T2 ..." FINAL_THREADS ARGS...: stops after N_i pairs at T_i threads
# each, every run but the first resuming the checkpoint, then runs to the end.
chain() {
  local name=$1 stops=$2 last=$3
  shift 3
  local dir=$scratch/$name.$(echo "$stops" | tr ' :' '_-').$last
  fresh "$dir"
  : > "$dir/joined"
  # A run keeps its checkpoint in the other file of the two than the one it resumes.
  local resume=() k=0
  for stop in $stops; do
    local n=${stop%%:*} t=${stop##*:} status=0
    k=$((1 - k))
    (cd "$dir" && "$pairmerge" --threads="$t" --stop-after="$n" --checkpoint=ck$k "${resume[@]}" \
       "$@" >> joined 2> stderr) || status=$?
    [ "$status" = 3 ] || fail "$dir: stop after $n pairs ended with status $status"
    grep -q "^search stopped after [0-9]* of [0-9]* pairs; to go on, run the same command with --resume=ck$k (and any --checkpoint in another file)$" \
      "$dir/stderr" || fail "$dir: no stop line: $(cat "$dir/stderr")"
    grep -q "Time taken" "$dir/joined" && fail "$dir: a stopped run wrote \"Time taken\""
    resume=(--resume=ck$k)
  done
  local status=0
  (cd "$dir" && "$pairmerge" --threads="$last" --checkpoint=ck$((1 - k)) "${resume[@]}" "$@" \
     >> joined 2> stderr) || status=$?
  [ "$status" = 0 ] || fail "$dir: the resumed run ended with status $status: $(cat "$dir/stderr")"
  echo "$dir"
}

reference a "${a_args[@]}"
for case in "1:8 1" "7:2 8" "764:1 3" "100:8 250:1 300:4 2"; do
  set -- $case
  last=${!#}
  stops=${case% *}
  dir=$(chain a "$stops" "$last" "${a_args[@]}")
  same a "$dir" $reports
done

# Bounds and exclusions: the pairs within them, stopped and resumed the same way.
capped=(--max-x=3 --max-y=1 --exclude=2,5 "${a_args[@]}")
reference capped "${capped[@]}"
dir=$(chain capped "20:4 20:1" 8 "${capped[@]}")
same capped "$dir" $reports

# With the cluster evaluation, its merge report and the table of --tsv.
reference iris "${iris_args[@]}"
dir=$(chain iris "5:3" 1 "${iris_args[@]}")
same iris "$dir" $reports out.txtmerge.txt out.tsv

# SIGTERM at a random moment: the run ends by the signal once its checkpoint is whole.
reference b "${b_args[@]}"
for ((round = 0; round < signal_rounds; round++)); do
  dir=$scratch/signal.$round
  fresh "$dir"
  (cd "$dir" && exec "$pairmerge" --threads=4 --checkpoint=ck "${b_args[@]}" > joined 2> stderr) &
  pid=$!
  sleep "0.$((RANDOM % 9 + 1))"
  kill -TERM "$pid" 2> /dev/null
  status=0
  wait "$pid" || status=$?
  if [ "$status" = 143 ] && [ -f "$dir/ck" ]; then
    grep -q "^search stopped by SIGTERM after" "$dir/stderr" ||
      fail "$dir: no stop line: $(cat "$dir/stderr")"
    status=0
    (cd "$dir" && "$pairmerge" --threads=1 --resume=ck "${b_args[@]}" >> joined 2> stderr) ||
      status=$?
    [ "$status" = 0 ] || fail "$dir: the resumed run ended with status $status"
  elif [ "$status" = 143 ]; then
    # The signal came before the search (or after it): the run ended as it always did.
    (cd "$dir" && "$pairmerge" --threads=1 "${b_args[@]}" > joined 2> stderr)
  fi
  same b "$dir" $reports
done

# Checkpoints refused: one line on standard error, status 1, nothing written.
dir=$scratch/refused
fresh "$dir"
(cd "$dir" && "$pairmerge" --stop-after=10 --checkpoint=good "${a_args[@]}" > /dev/null 2>&1)
rm -f "$dir"/out.txt "$dir"/0-0out.txt "$dir"/*.txt.* "$dir"/recall.txt "$dir"/mi.txt \
  "$dir"/opp_recall.txt
size=$(stat -c %s "$dir/good")
python3 - "$dir/good" "$dir/damaged" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[len(data) // 2] ^= 0x10
open(sys.argv[2], 'wb').write(data)
PY
head -c $((size - 9)) "$dir/good" > "$dir/truncated"
echo "not a checkpoint" > "$dir/text"
# The same table with one more line end: other bytes, so another checksum.
{ cat "$dir/a.txt"; echo; } > "$dir/other.txt"
# refused CHECKPOINT PATTERN ARGS...
refused() {
  local ck=$1 pattern=$2
  shift 2
  local before
  before=$(cd "$dir" && ls -l --time-style=+%s.%N | md5sum)
  local status=0
  (cd "$dir" && "$pairmerge" --resume="$ck" "$@" > stdout 2> stderr) || status=$?
  [ "$status" = 1 ] || fail "resume from $ck ($pattern): status $status"
  [ "$(wc -l < "$dir/stderr")" = 1 ] || fail "resume from $ck ($pattern): not one line"
  grep -q -- "$pattern" "$dir/stderr" || fail "resume from $ck: $(cat "$dir/stderr")"
  [ -s "$dir/stdout" ] && fail "resume from $ck ($pattern): standard output written"
  rm -f "$dir/stdout" "$dir/stderr"
  [ "$(cd "$dir" && ls -l --time-style=+%s.%N | md5sum)" = "$before" ] ||
    fail "resume from $ck ($pattern): a file was written"
}
refused damaged "damaged" "${a_args[@]}"
refused truncated "truncated" "${a_args[@]}"
refused text "not a checkpoint" "${a_args[@]}"
refused missing "cannot read" "${a_args[@]}"
refused good "argument 4" --no-evaluation a.txt out.txt 0.5 40 2 8 9 0
cp "$dir/a.txt" "$dir/a.orig"
cp "$dir/other.txt" "$dir/a.txt"
refused good "checksum" "${a_args[@]}"
cp "$dir/a.orig" "$dir/a.txt"
refused good "max-x" --max-x=2 "${a_args[@]}"
refused good "argument 1" --no-evaluation other.txt out.txt 0.5 50 2 8 9 0
# The checkpoint resumed is an input: a run may not write its checkpoint over it.
refused good "is the same file as --resume good" --checkpoint=good "${a_args[@]}"
# The checkpoint as an output of another role: refused before the run.
status=0
(cd "$dir" && "$pairmerge" --checkpoint=out.txt "${a_args[@]}" > /dev/null 2> stderr) || status=$?
[ "$status" = 1 ] && grep -q "checkpoint" "$dir/stderr" ||
  fail "a checkpoint named as the main report was not refused: $(cat "$dir/stderr")"

# A checkpoint write that fails (a file-size limit below its size) keeps the previous one.
dir=$scratch/write_fails
fresh "$dir"
(cd "$dir" && "$pairmerge" --stop-after=10 --checkpoint=ck "${a_args[@]}" > /dev/null 2>&1)
(cd "$dir" && "$pairmerge" --stop-after=5 --checkpoint=ck2 "${a_args[@]}" > /dev/null 2>&1)
cp "$dir/ck2" "$dir/ck2.before"
status=0
(
  cd "$dir" || exit 99
  trap '' XFSZ
  ulimit -f 1
  exec "$pairmerge" --stop-after=10 --resume=ck --checkpoint=ck2 "${a_args[@]}" > /dev/null
) 2> "$dir/stderr" || status=$?
[ "$status" = 1 ] || fail "failed checkpoint write: status $status"
grep -q "ck2" "$dir/stderr" || fail "failed checkpoint write not named: $(cat "$dir/stderr")"
cmp -s "$dir/ck2" "$dir/ck2.before" || fail "a failed checkpoint write changed the checkpoint"
status=0
(cd "$dir" && "$pairmerge" --resume=ck2 "${a_args[@]}" > /dev/null 2>&1) || status=$?
[ "$status" = 0 ] || fail "the checkpoint kept after a failed write does not resume"

exit $failed
