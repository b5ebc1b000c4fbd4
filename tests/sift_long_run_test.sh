#!/usr/bin/env bash
# Long pairsift runs stopped and resumed: runs stopped after 1, several and nearly all
# starting pairs (--stop-after), stopped several times over, and stopped by SIGTERM at a
# random moment, each resumed at another thread count, give the reports and (joined) the
# standard output of one uninterrupted run; so do runs with bounded sides and excluded
# attributes, by number and by item name. Checkpoints that are damaged, truncated, of another
# run or not checkpoints at all are refused with one line, and nothing is written; a
# checkpoint that cannot be written leaves the previous one in place.
# Usage: sift_long_run_test.sh PAIRSIFT BENCH_DIR EXAMPLES_DIR [SIGNAL_ROUNDS]
set -u
pairsift=$(realpath "$1")
bench=$(realpath "$2")
examples=$(realpath "$3")
signal_rounds=${4:-3}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
# Standard output without its closing "Time taken" figure.
unclocked() { sed -E 's/Time taken-?[0-9][0-9.e+-]*$/Time taken/' "$1"; }

python3 "$bench/make_transactions.py" 300 16 0.3 7 > "$scratch/a.txt"
# No pruning, every starting pair grown: about a second on four threads.
python3 "$bench/make_transactions.py" 800 28 0.5 9 > "$scratch/b.txt"
# Techniques 2, 3 and 4 (from 2 X and 1 Y attributes on), every starting pair grown.
a_args=(--grow=all a.txt out.txt 0 1 1 1 2 1 50 6 0)
b_args=(--grow=all b.txt out.txt 0 0 0 0 1 1 50 10 0)
iris_args=(--format=baskets --left=iris_left.txt --tsv=out.tsv iris.basket out.txt
           0 1 1 0 1 1 20 3 0)
reports="out.txt out.txtmerge.txt recall.txt mi.txt opp_recall.txt"

fresh() {
  mkdir -p "$1"
  cp "$scratch/a.txt" "$scratch/b.txt" "$examples/iris.basket" "$examples/iris_left.txt" "$1/"
}

# reference NAME ARGS...: the uninterrupted run on one thread, in folder ref_NAME.
reference() {
  local dir=$scratch/ref_$1
  shift
  fresh "$dir"
  (cd "$dir" && "$pairsift" --threads=1 "$@" > stdout 2> stderr) ||
    fail "reference $dir: $(cat "$dir/stderr")"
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

# chain NAME "N1:T1 N2:T2 ..." FINAL_THREADS ARGS...: stops after N_i starting pairs at T_i
# threads each, every run but the first resuming the checkpoint, then runs to the end.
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
    (cd "$dir" && "$pairsift" --threads="$t" --stop-after="$n" --checkpoint=ck$k "${resume[@]}" \
       "$@" >> joined 2> stderr) || status=$?
    [ "$status" = 3 ] || fail "$dir: stop after $n ended with status $status: $(cat "$dir/stderr")"
    grep -q "^search stopped after [0-9]* of [0-9]* starting pairs; to go on, run the same command with --resume=ck$k (and any --checkpoint in another file)$" \
      "$dir/stderr" || fail "$dir: no stop line: $(cat "$dir/stderr")"
    grep -q "Time taken" "$dir/joined" && fail "$dir: a stopped run wrote \"Time taken\""
    resume=(--resume=ck$k)
  done
  local status=0
  (cd "$dir" && "$pairsift" --threads="$last" --checkpoint=ck$((1 - k)) "${resume[@]}" "$@" \
     >> joined 2> stderr) || status=$?
  [ "$status" = 0 ] || fail "$dir: the resumed run ended with status $status: $(cat "$dir/stderr")"
  echo "$dir"
}

# The number of starting pairs of a run, from the line of a stop after the first.
units() {
  local dir=$scratch/units
  fresh "$dir"
  (cd "$dir" && "$pairsift" --stop-after=1 "$@" > /dev/null 2> stderr)
  sed -nE 's/^search stopped after 1 of ([0-9]+) starting pairs.*/\1/p' "$dir/stderr"
}

reference a "${a_args[@]}"
total=$(units "${a_args[@]}")
[ "${total:-0}" -gt 10 ] || fail "table a has too few starting pairs: ${total:-none}"
for case in "1:8 1" "7:2 8" "$((total - 1)):1 3" "3:8 9:1 12:4 2"; do
  set -- $case
  last=${!#}
  stops=${case% *}
  dir=$(chain a "$stops" "$last" "${a_args[@]}")
  same a "$dir" $reports
done

# Bounds and exclusions: the set pairs within them, stopped and resumed the same way.
capped=(--max-x=2 --max-y=2 --exclude=2,9 "${a_args[@]}")
reference capped "${capped[@]}"
cmp -s "$scratch/ref_capped/out.txt" "$scratch/ref_a/out.txt" &&
  fail "bounds and exclusions changed nothing"
dir=$(chain capped "4:4 5:1" 8 "${capped[@]}")
same capped "$dir" $reports

# Item names: an excluded item by name, the table of --tsv beside the reports.
named=(--exclude=sepal_width=middle "${iris_args[@]}")
reference iris "${named[@]}"
grep -q "sepal_width=middle" "$scratch/ref_iris/out.tsv" &&
  fail "an excluded item is in a result"
dir=$(chain iris "2:3" 1 "${named[@]}")
same iris "$dir" $reports out.tsv

# SIGTERM at a random moment: the run ends by the signal once its checkpoint is whole.
reference b "${b_args[@]}"
for ((round = 0; round < signal_rounds; round++)); do
  dir=$scratch/signal.$round
  fresh "$dir"
  (cd "$dir" && exec "$pairsift" --threads=4 --checkpoint=ck "${b_args[@]}" > joined 2> stderr) &
  pid=$!
  sleep "0.$((RANDOM % 9 + 1))"
  kill -TERM "$pid" 2> /dev/null
  status=0
  wait "$pid" || status=$?
  if [ "$status" = 143 ] && [ -f "$dir/ck" ]; then
    grep -q "^search stopped by SIGTERM after" "$dir/stderr" ||
      fail "$dir: no stop line: $(cat "$dir/stderr")"
    status=0
    (cd "$dir" && "$pairsift" --threads=1 --resume=ck "${b_args[@]}" >> joined 2> stderr) ||
      status=$?
    [ "$status" = 0 ] || fail "$dir: the resumed run ended with status $status"
  elif [ "$status" = 143 ]; then
    # The signal came before the search (or after it): the run ended as it always did.
    (cd "$dir" && "$pairsift" --threads=1 "${b_args[@]}" > joined 2> stderr)
  fi
  same b "$dir" $reports
done

# Checkpoints refused: one line on standard error, status 1, nothing written.
dir=$scratch/refused
fresh "$dir"
(cd "$dir" && "$pairsift" --stop-after=3 --checkpoint=good "${a_args[@]}" > /dev/null 2>&1)
rm -f "$dir"/out.txt* "$dir"/recall.txt "$dir"/mi.txt "$dir"/opp_recall.txt
size=$(stat -c %s "$dir/good")
python3 - "$dir/good" "$dir/damaged" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[len(data) // 2] ^= 0x10
open(sys.argv[2], 'wb').write(data)
PY
head -c $((size - 9)) "$dir/good" > "$dir/truncated"
echo "not a checkpoint" > "$dir/text"
{ cat "$dir/a.txt"; echo; } > "$dir/other.txt"
# refused CHECKPOINT PATTERN ARGS...
refused() {
  local ck=$1 pattern=$2
  shift 2
  local before
  before=$(cd "$dir" && ls -l --time-style=+%s.%N | md5sum)
  local status=0
  (cd "$dir" && "$pairsift" --resume="$ck" "$@" > stdout 2> stderr) || status=$?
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
refused good "argument 9" --grow=all a.txt out.txt 0 1 1 1 2 1 40 6 0
refused good "grow" a.txt out.txt 0 1 1 1 2 1 50 6 0
cp "$dir/a.txt" "$dir/a.orig"
cp "$dir/other.txt" "$dir/a.txt"
refused good "checksum" "${a_args[@]}"
cp "$dir/a.orig" "$dir/a.txt"
refused good "max-x" --max-x=2 "${a_args[@]}"
refused good "exclude" --exclude=3 "${a_args[@]}"

# Options refused with one line: an unknown attribute or item, a bad bound or duration.
# option_refused PATTERN ARGS...
option_refused() {
  local pattern=$1
  shift
  local status=0
  (cd "$dir" && "$pairsift" "$@" > stdout 2> stderr) || status=$?
  [ "$status" = 1 ] && [ "$(wc -l < "$dir/stderr")" = 1 ] &&
    grep -q -- "$pattern" "$dir/stderr" || fail "not refused ($pattern): $(cat "$dir/stderr")"
}
option_refused 'option --exclude: "16" is not an attribute of a.txt, which has attributes 0 to 15' \
  --exclude=3,16 "${a_args[@]}"
option_refused 'option --exclude: "petal_size=low" is not an attribute of iris.basket' \
  --exclude=petal_size=low "${iris_args[@]}"
option_refused "option --max-x" --max-x=0 "${a_args[@]}"
option_refused "option --time-limit" --time-limit=10 "${a_args[@]}"
option_refused "option --checkpoint-every" --checkpoint-every=1m "${a_args[@]}"
option_refused "checkpoint" --checkpoint=out.txt "${a_args[@]}"
option_refused "checkpoint" --checkpoint=a.txt "${a_args[@]}"
option_refused "resume" --resume=good --checkpoint=good "${a_args[@]}"

# A checkpoint write that fails (a file-size limit below its size) keeps the previous one.
dir=$scratch/write_fails
fresh "$dir"
(cd "$dir" && "$pairsift" --stop-after=3 --checkpoint=ck "${a_args[@]}" > /dev/null 2>&1)
(cd "$dir" && "$pairsift" --stop-after=2 --checkpoint=ck2 "${a_args[@]}" > /dev/null 2>&1)
cp "$dir/ck2" "$dir/ck2.before"
status=0
(
  cd "$dir" || exit 99
  trap '' XFSZ
  ulimit -f 1
  exec "$pairsift" --stop-after=3 --resume=ck --checkpoint=ck2 "${a_args[@]}" > /dev/null
) 2> "$dir/stderr" || status=$?
[ "$status" = 1 ] || fail "failed checkpoint write: status $status"
grep -q "ck2" "$dir/stderr" || fail "failed checkpoint write not named: $(cat "$dir/stderr")"
cmp -s "$dir/ck2" "$dir/ck2.before" || fail "a failed checkpoint write changed the checkpoint"
status=0
(cd "$dir" && "$pairsift" --resume=ck2 "${a_args[@]}" > /dev/null 2>&1) || status=$?
[ "$status" = 0 ] || fail "the checkpoint kept after a failed write does not resume"

# A time limit stops at a starting pair with the same line and status.
dir=$scratch/time_limit
fresh "$dir"
status=0
(cd "$dir" && "$pairsift" --time-limit=1s --checkpoint=ck "${b_args[@]}" > joined 2> stderr) ||
  status=$?
if [ "$status" = 3 ]; then
  grep -q "^search stopped at the time limit after" "$dir/stderr" ||
    fail "time limit: no stop line: $(cat "$dir/stderr")"
  (cd "$dir" && "$pairsift" --threads=3 --resume=ck "${b_args[@]}" >> joined 2> stderr) ||
    fail "time limit: the resumed run failed: $(cat "$dir/stderr")"
fi
[ "$status" = 3 ] || [ "$status" = 0 ] || fail "time limit: status $status"
same b "$dir" $reports

exit $failed
