#!/usr/bin/env bash
# A table with a header (--format=csv, --format=tsv) against the weighted table of the same
# data: the reports (main report, its rewrite, merge report, recall.txt, mi.txt,
# opp_recall.txt) and standard output are the same byte for byte, for columns of numbers and
# of texts, with and without weights, at several thread counts; the --tsv table differs only
# in showing names and texts; rows with missing values are refused or left out.
# Usage: csv_input_test.sh PAIRMERGE EXAMPLES_DIR BENCH_DIR
set -u
pairmerge=$1
examples=$2
bench=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
mask_time() { sed -E 's/Time taken-?[0-9][0-9.e+-]*$/Time taken<T>/' "$1"; }

# run_args NAME INPUT CLASSES ARGS...: runs pairmerge in a fresh folder, the word INPUT in
# ARGS standing for a copy of INPUT (under its own name) with CLASSES beside it as its class
# file; leaves stdout, stderr and status beside the folder, which holds only what the run
# wrote.
run_args() {
  local name=$1 input=$2 classes=$3
  shift 3
  local dir=$scratch/$name base args=()
  base=$(basename "$input")
  mkdir -p "$dir" "$scratch/in-$name"
  cp "$input" "$scratch/in-$name/$base"
  cp "$classes" "$scratch/in-$name/${base%%.*}.classes"
  for word in "$@"; do
    [ "$word" = INPUT ] && word=../in-$name/$base
    args+=("$word")
  done
  (cd "$dir" && "$pairmerge" "${args[@]}" > "$dir.stdout" 2> "$dir.stderr")
  echo $? > "$dir.status"
}

# same A B LABEL: the runs A and B wrote the same files and standard output, both ended 0.
same() {
  local a=$1 b=$2 label=$3
  [ "$(cat "$scratch/$a.status")" = 0 ] || fail "$label: $a ended $(cat "$scratch/$a.status"): $(cat "$scratch/$a.stderr")"
  [ "$(cat "$scratch/$b.status")" = 0 ] || fail "$label: $b ended $(cat "$scratch/$b.status"): $(cat "$scratch/$b.stderr")"
  [ -s "$scratch/$a/out.txt" ] || fail "$label: $a wrote no main report"
  diff -r -x '*.tsv' "$scratch/$a" "$scratch/$b" > "$scratch/diff" ||
    { fail "$label: reports differ"; head -n 10 "$scratch/diff"; }
  cmp -s <(mask_time "$scratch/$a.stdout") <(mask_time "$scratch/$b.stdout") ||
    fail "$label: standard output differs"
}

# Iris: the class as text, first, so that the weighted table can make it categorical (there
# the first m columns are); the weighted table holds its codes in byte order of the texts.
iris_csv=$scratch/iris.csv
awk -F, 'NR == 1 { print "class,sepal_length,sepal_width,petal_length,petal_width"; next }
         { print $5 "," $1 "," $2 "," $3 "," $4 }' "$examples/iris.csv" > "$iris_csv"
iris_txt=$scratch/iris.txt
{ echo 150; echo 5
  awk -F, 'NR > 1 { code = $5 == "setosa" ? 0 : $5 == "versicolor" ? 1 : 2
                    print code, $1, $2, $3, $4, 1 }' "$examples/iris.csv"; } > "$iris_txt"
printf 'class\nsepal_length\nsepal_width\npetal_length\npetal_width\n' > "$scratch/iris.names"
run_args iris_table "$iris_txt" "$examples/iris.classes" \
  --tsv=t.tsv --names="$scratch/iris.names" INPUT out.txt 0.5 30 1 3 1
for threads in 1 3; do
  run_args "iris_csv_$threads" "$iris_csv" "$examples/iris.classes" \
    --threads=$threads --format=csv --tsv=t.tsv INPUT out.txt 0.5 30 1 petal_length 1 class
  same iris_table "iris_csv_$threads" "iris, texts, --threads=$threads"
done
# The class column is categorical as a text column, named or not.
run_args iris_csv_unnamed "$iris_csv" "$examples/iris.classes" \
  --format=csv --tsv=t.tsv INPUT out.txt 0.5 30 1 3 0
same iris_table iris_csv_unnamed "iris, a text column not named categorical"
# The tables: names and texts where the weighted table has numbers and codes.
sed -E 's/class=\[0,0\]/class=[setosa,setosa]/g; s/class=\[1,1\]/class=[versicolor,versicolor]/g;
        s/class=\[2,2\]/class=[virginica,virginica]/g' "$scratch/iris_table/t.tsv" > "$scratch/iris_expected.tsv"
cmp -s "$scratch/iris_expected.tsv" "$scratch/iris_csv_1/t.tsv" ||
  { fail "iris: the --tsv tables differ beyond the texts";
    diff "$scratch/iris_expected.tsv" "$scratch/iris_csv_1/t.tsv" | head -n 6; }
grep -q 'class=\[setosa,setosa\]' "$scratch/iris_csv_1/t.tsv" || fail "iris: no class text in the table"

# A seeded weighted table, and the same data with a header: the weight column first, the
# right attributes named out of order, a column of numbers named categorical, Windows line
# ends, a byte-order mark and quotes around some fields.
# (Values from 1 up, so that the right side's bounds are documents of the class file.)
python3 "$bench/generate_table.py" --rows 700 --attributes 5 --distinct 14 --seed 4 \
  --max-weight 5 | awk 'NR > 2 { for (i = 1; i <= 5; i++) $i += 1 } { print }' > "$scratch/data.txt"
awk 'NR == 1 { printf "\357\273\277\"w\",a0,\"a 1\",a2,a3,a4\r\n" }
     NR > 2 { printf "%s", $6; for (i = 1; i <= 5; i++) printf (i % 2 ? ",\"%s\"" : ",%s"), $i
              printf "\r\n" }' "$scratch/data.txt" > "$scratch/data.csv"
tr ',' '\t' < "$scratch/data.csv" > "$scratch/data.tsv"
seq 1 200 | awk '{ print $1, $1 % 3 }' > "$scratch/data.classes"
printf 'a0\na 1\na2\na3\na4\n' > "$scratch/data.names"
run_args weighted_table "$scratch/data.txt" "$scratch/data.classes" \
  --tsv=t.tsv --names="$scratch/data.names" INPUT out.txt 0.4 25 2 3 4 2
for threads in 1 4; do
  run_args "weighted_csv_$threads" "$scratch/data.csv" "$scratch/data.classes" \
    --threads=$threads --format=csv --weight=w --tsv=t.tsv INPUT out.txt 0.4 25 2 a4 3 2 "a 1" 0
  same weighted_table "weighted_csv_$threads" "weighted csv, --threads=$threads"
  cmp -s "$scratch/weighted_table/t.tsv" "$scratch/weighted_csv_$threads/t.tsv" ||
    fail "weighted csv: the --tsv tables differ"
done
run_args weighted_tsv "$scratch/data.tsv" "$scratch/data.classes" \
  --format=tsv --weight=w --tsv=t.tsv INPUT out.txt 0.4 25 2 a3 a4 2 "a 1" a0
same weighted_table weighted_tsv "weighted tsv"

# Rows with missing values: refused, naming line and column; or left out, and then the
# reports are those of the table without them.
awk 'NR == 1 { print; next } { print } NR == 10 { print "3,1,,2,4,5"; print "2,NA,1,2,3,4"; print "1,1,2,3,4,NaN" }' \
  "$scratch/data.csv" | tr -d '\r' > "$scratch/missing.csv"
run_args missing_refused "$scratch/missing.csv" "$scratch/data.classes" \
  --format=csv --weight=w INPUT out.txt 0.4 25 2 a4 3 2 "a 1" 0
[ "$(cat "$scratch/missing_refused.status")" = 1 ] || fail "missing value: status $(cat "$scratch/missing_refused.status")"
grep -qF 'missing.csv: line 11, column 3 (a 1): missing value (an empty field)' "$scratch/missing_refused.stderr" ||
  fail "missing value: stderr is \"$(cat "$scratch/missing_refused.stderr")\""
[ -z "$(ls -A "$scratch/missing_refused")" ] || fail "missing value: a refused table wrote files"
run_args missing_dropped "$scratch/missing.csv" "$scratch/data.classes" \
  --format=csv --missing=drop --weight=w INPUT out.txt 0.4 25 2 a4 3 2 "a 1" 0
[ "$(cat "$scratch/missing_dropped.stderr")" = "../in-missing_dropped/missing.csv: left out 3 rows with a missing value (--missing=drop)" ] ||
  fail "missing values dropped: stderr is \"$(cat "$scratch/missing_dropped.stderr")\""
same weighted_csv_1 missing_dropped "missing values dropped"

# A table with a header read as a weighted table: the error points to --format.
run_args csv_as_table "$iris_csv" "$examples/iris.classes" INPUT out.txt 0.5 30 1 3 1
grep -qF '(a table with a header line of column names reads with --format=csv)' "$scratch/csv_as_table.stderr" ||
  fail "a CSV read as a weighted table: stderr is \"$(cat "$scratch/csv_as_table.stderr")\""

# The help's examples of --format run as written from the source folder.
"$pairmerge" --help > "$scratch/help"
examples_run=0
while IFS= read -r line; do
  words_line=${line#  }
  continuation=$(grep -A1 -xF -- "$line" "$scratch/help" | sed -n 2p | grep -E '^ {10,}[0-9]' || true)
  read -r -a words <<< "$words_line $continuation"
  dir=$scratch/help_example_$examples_run
  mkdir -p "$dir/examples"
  cp "$examples"/* "$dir/examples/"
  (cd "$dir" && "$pairmerge" "${words[@]:1}" > out 2> err) ||
    fail "the help's example \"${words[*]}\" failed: $(cat "$dir/err")"
  examples_run=$((examples_run + 1))
done < <(grep -E '^  pairmerge --format=' "$scratch/help")
[ "$examples_run" = 2 ] || fail "the help shows $examples_run examples of --format, not 2"
grep -q 'class=\[virginica,virginica\]' "$scratch/help_example_0/iris.tsv" 2>/dev/null ||
  fail "the help's CSV example: no class text in its table"

exit $failed
