#!/usr/bin/env bash
# pairsift on named items (--format=baskets, --format=onehot) against the numbered
# transactions of the same data: the reports (main report, merge report, recall.txt, mi.txt,
# opp_recall.txt) and standard output are the same byte for byte, at several thread counts
# and pruning settings; the --tsv table differs only in showing names; the numbered copy of
# --write-numbered, run again without the option (its names file as --names), gives the same
# again. Then the refusals that stop a run before anything is written, and the hint a file
# of names read as numbers gives.
# Usage: named_input_test.sh PAIRSIFT EXAMPLES_DIR
set -u
pairsift=$1
examples=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
mask_time() { sed -E 's/Time taken-?[0-9][0-9.e+-]*$/Time taken<T>/' "$1"; }

# run NAME ARGS...: runs pairsift in a fresh folder $scratch/NAME, leaving standard output,
# standard error and the status beside it.
run() {
  local name=$1
  shift
  mkdir -p "$scratch/$name"
  (cd "$scratch/$name" && "$pairsift" "$@" > "$scratch/$name.stdout" 2> "$scratch/$name.stderr")
  echo $? > "$scratch/$name.status"
}

# same A B LABEL: the runs A and B ended 0 and wrote the same reports and standard output (the
# tables of --tsv and the numbered copies are compared apart).
same() {
  local a=$1 b=$2 label=$3
  for r in "$a" "$b"; do
    [ "$(cat "$scratch/$r.status")" = 0 ] ||
      fail "$label: $r ended $(cat "$scratch/$r.status"): $(cat "$scratch/$r.stderr")"
  done
  [ -s "$scratch/$a/out.txt" ] || fail "$label: $a wrote no main report"
  diff -r -x '*.tsv' -x 'numbered*' "$scratch/$a" "$scratch/$b" > "$scratch/diff" ||
    { fail "$label: reports differ"; head -n 10 "$scratch/diff"; }
  cmp -s <(mask_time "$scratch/$a.stdout") <(mask_time "$scratch/$b.stdout") ||
    fail "$label: standard output differs"
}

# refused NAME TEXT ARGS...: the run ends 1 with one line on standard error holding TEXT and
# writes nothing.
refused() {
  local name=$1 text=$2
  shift 2
  run "$name" "$@"
  [ "$(cat "$scratch/$name.status")" = 1 ] || fail "$name: status $(cat "$scratch/$name.status")"
  [ "$(wc -l < "$scratch/$name.stderr")" = 1 ] && grep -qF -- "$text" "$scratch/$name.stderr" ||
    fail "$name: standard error is \"$(cat "$scratch/$name.stderr")\", not \"$text\""
  [ -z "$(ls -A "$scratch/$name")" ] || fail "$name: a refused run wrote $(ls -A "$scratch/$name")"
}

# named_tsv NUMBERED_TSV NAMES: the table of a run on numbers with every attribute number
# replaced by its name.
named_tsv() {
  awk -F'\t' -v OFS='\t' 'NR == FNR { name[NR - 1] = $0; next }
    FNR > 1 { for (c = 2; c <= 3; c++) { n = split($c, a, ";"); s = ""
                for (i = 1; i <= n; i++) s = s (i > 1 ? ";" : "") name[a[i]]; $c = s } }
    { print }' "$2" "$1"
}

# The bundled Iris examples, and copies that read the same: baskets with Windows line ends, a
# byte-order mark, items shuffled, repeated, quoted and padded with blanks; a one-hot table
# with true/false cells and Windows line ends.
data=$scratch/data
mkdir -p "$data"
cp "$examples/iris.basket" "$examples/iris_onehot.csv" "$examples/iris_left.txt" "$data/"
awk 'BEGIN { printf "\357\273\277" }
     { n = split($0, item, ","); line = ""
       for (i = n; i >= 1; i--) line = line (i < n ? (i % 2 ? " , " : ",") : "") \
         (i % 3 ? item[i] : "\"" item[i] "\"")
       printf "%s,%s\r\n", line, item[1] }' "$data/iris.basket" > "$data/iris_mixed.basket"
awk -F, -v OFS=, 'NR > 1 && NR % 2 { for (i = 1; i <= NF; i++) $i = $i ? "True" : "false" }
                  { printf "%s\r\n", $0 }' "$data/iris_onehot.csv" > "$data/iris_mixed.csv"

# A seeded synthetic shop: names with commas, quotes, blanks and UTF-8, as baskets and as a
# one-hot table with its columns in another order.
awk 'BEGIN {
  srand(7)
  k = split("whole milk|bread, white|say \"cheese\"|rolls/buns|soda|yogurt|\303\251clair|" \
            "beer|Eggs|tropical fruit|coffee|sugar", item, "|")
  for (r = 0; r < 400; r++) {
    line = ""; cells = ""
    for (i = 1; i <= k; i++) held[i] = rand() < (i <= 3 ? 0.45 : 0.25)
    if (r % 9 == 0) held[1] = held[2] = held[6] = 1
    for (i = 1; i <= k; i++) {
      if (!held[i]) continue
      name = item[i]
      if (name ~ /[,"]/) { gsub(/"/, "\"\"", name); name = "\"" name "\"" }
      line = line (line == "" ? "" : ",") name
    }
    print line > "'"$data"'/shop.basket"
    for (i = k; i >= 1; i--) cells = cells (i < k ? "," : "") held[i]
    table[r] = cells
  }
  header = ""
  for (i = k; i >= 1; i--) { name = item[i]
    if (name ~ /[,"]/) { gsub(/"/, "\"\"", name); name = "\"" name "\"" }
    header = header (i < k ? "," : "") name }
  print header > "'"$data"'/shop.csv"
  for (r = 0; r < 400; r++) print table[r] > "'"$data"'/shop.csv"
}'
printf 'bread, white\nwhole milk\n' > "$data/shop_left.txt"

arguments_of() {  # the positional arguments after the input of each case
  case $1 in
    iris) echo "out.txt 0 1 1 0 1 1 20 3 0" ;;
    iris_p4) echo "out.txt 1 1 1 1 2 1 30 3 0" ;;
    shop) echo "out.txt 0 1 1 0 1 1 25 2 0" ;;
  esac
}

for case in iris iris_p4 shop; do
  base=${case%_p4}
  read -r -a args <<< "$(arguments_of "$case")"
  left=$data/${base}_left.txt
  onehot=$data/$base.csv
  [ "$base" = iris ] && onehot=$data/iris_onehot.csv
  run "${case}_baskets" --format=baskets --left="$left" --tsv=t.tsv \
    --write-numbered=numbered.txt "$data/$base.basket" "${args[@]}"
  # The numbered copy, its names as --names: the same reports and the same table.
  cp "$scratch/${case}_baskets/numbered.txt" "$data/${case}_numbered.txt"
  cp "$scratch/${case}_baskets/numbered.txt.names" "$data/${case}_numbered.names"
  run "${case}_numbered" --tsv=t.tsv --names="$data/${case}_numbered.names" \
    "$data/${case}_numbered.txt" "${args[@]}"
  same "${case}_baskets" "${case}_numbered" "$case: baskets against their numbered copy"
  cmp -s "$scratch/${case}_baskets/t.tsv" "$scratch/${case}_numbered/t.tsv" ||
    fail "$case: the --tsv table of the numbered copy with its names differs"
  # Without names the table shows numbers, and only that differs.
  run "${case}_plain" --tsv=t.tsv "$data/${case}_numbered.txt" "${args[@]}"
  same "${case}_baskets" "${case}_plain" "$case: baskets against the numbered copy alone"
  cmp -s "$scratch/${case}_baskets/t.tsv" \
    <(named_tsv "$scratch/${case}_plain/t.tsv" "$data/${case}_numbered.names") ||
    fail "$case: the --tsv tables differ beyond the names"
  for threads in 1 3; do
    run "${case}_onehot_$threads" --threads=$threads --format=onehot --left="$left" \
      --tsv=t.tsv --write-numbered=numbered.txt "$onehot" "${args[@]}"
    same "${case}_baskets" "${case}_onehot_$threads" "$case: one-hot table, --threads=$threads"
    cmp -s "$scratch/${case}_baskets/t.tsv" "$scratch/${case}_onehot_$threads/t.tsv" ||
      fail "$case: the --tsv table of the one-hot table differs"
    for copy in numbered.txt numbered.txt.names; do
      cmp -s "$scratch/${case}_baskets/$copy" "$scratch/${case}_onehot_$threads/$copy" ||
        fail "$case: the one-hot table's $copy differs from that of the baskets"
    done
  done
done
# The mixed copies of Iris read as the plain ones.
read -r -a args <<< "$(arguments_of iris)"
run iris_mixed_baskets --threads=2 --format=baskets --left="$data/iris_left.txt" --tsv=t.tsv \
  "$data/iris_mixed.basket" "${args[@]}"
same iris_baskets iris_mixed_baskets "iris: baskets with marks, quotes, repeats, CR LF"
run iris_mixed_onehot --format=onehot --left="$data/iris_left.txt" --tsv=t.tsv \
  "$data/iris_mixed.csv" "${args[@]}"
same iris_baskets iris_mixed_onehot "iris: one-hot table with true/false and CR LF"
# Without --left every item goes by the byte order of its name; n counts the first of them.
run shop_unled_baskets --format=baskets "$data/shop.basket" out.txt 0 1 1 0 1 1 25 2 0
run shop_unled_onehot --format=onehot "$data/shop.csv" out.txt 0 1 1 0 1 1 25 2 0
same shop_unled_baskets shop_unled_onehot "shop without --left"
grep -q 'x:0' "$scratch/shop_unled_baskets.stdout" || fail "shop without --left: no left side"

# Refused before anything is written.
refused left_wrong_n "argument 10 (number_of_right_attributes): 2 left attributes, but --left" \
  --format=baskets --left="$data/iris_left.txt" "$data/iris.basket" out.txt 0 1 1 0 1 1 20 2 0
grep -qF "names 3 left items; n must be 3" "$scratch/left_wrong_n.stderr" ||
  fail "left_wrong_n: the left file's count is not named"
printf 'class=setosa\nclass=virginca\n' > "$data/typo_left.txt"
refused left_unknown_item "line 2: no row of $data/iris.basket holds the item \"class=virginca\"; the closest item names are \"class=virginica\"" \
  --format=baskets --left="$data/typo_left.txt" "$data/iris.basket" out.txt 0 1 1 0 1 1 20 2 0
refused onehot_bad_cell "line 3, column 2 (b): the cell \"2\" is not 0, 1, true or false" \
  --format=onehot "$(printf 'a,b\n1,0\n0,2\n' > "$data/bad.csv"; echo "$data/bad.csv")" \
  out.txt 0 1 1 0 1 1 20 1 0
refused onehot_duplicate "line 1: columns 1 and 3 are both named \"a\"" \
  --format=onehot "$(printf 'a,b,a\n1,0,1\n' > "$data/dup.csv"; echo "$data/dup.csv")" \
  out.txt 0 1 1 0 1 1 20 1 0
refused names_beside_format "option --names: the item names of --format=onehot name" \
  --format=onehot --names="$data/iris_left.txt" "$data/iris_onehot.csv" out.txt 0 1 1 0 1 1 20 3 0
refused copy_over_input "--write-numbered $data/iris.basket is the same file as argument 1" \
  --format=baskets --write-numbered="$data/iris.basket" "$data/iris.basket" out.txt 0 1 1 0 1 1 20 3 0

# A file of names given without --format reads as numbers, as before, with one warning line
# (pointing to --format for the .basket file).
cp "$data/iris.basket" "$data/iris_as_numbers.txt"
run names_as_numbers "$data/iris_as_numbers.txt" out.txt 0 1 1 0 1 1 20 1 0
run names_as_numbers_hinted "$data/iris.basket" out.txt 0 1 1 0 1 1 20 1 0
# (Every row holds attribute 0 alone: no results, but the same empty reports.)
for r in names_as_numbers names_as_numbers_hinted; do
  [ "$(cat "$scratch/$r.status")" = 0 ] || fail "$r ended $(cat "$scratch/$r.status")"
done
diff -r "$scratch/names_as_numbers" "$scratch/names_as_numbers_hinted" > /dev/null &&
  cmp -s <(mask_time "$scratch/names_as_numbers.stdout") \
         <(mask_time "$scratch/names_as_numbers_hinted.stdout") ||
  fail "a .basket file without --format: reports or standard output differ from a .txt one"
# Both say the tokens that are not numbers in one line; only the .basket file gets the hint.
[ "$(wc -l < "$scratch/names_as_numbers.stderr")" = 1 ] &&
grep -qF 'iris_as_numbers.txt: line 1: "class=setosa,sepal_length=low,sepal_width=middle,petal_lengt..." is not an attribute number and reads as attribute 0 (the first of 150 such tokens)' \
  "$scratch/names_as_numbers.stderr" ||
  fail "a .txt file of names: standard error is \"$(cat "$scratch/names_as_numbers.stderr")\""
grep -qF -- '--format' "$scratch/names_as_numbers.stderr" && fail "a .txt file of names got a hint"
[ "$(wc -l < "$scratch/names_as_numbers_hinted.stderr")" = 1 ] &&
grep -qF 'iris.basket: line 1: "class=setosa,sepal_length=low,sepal_width=middle,petal_lengt..." is not an attribute number and reads as attribute 0 (the first of 150 such tokens); a file of item names reads with --format=baskets' \
  "$scratch/names_as_numbers_hinted.stderr" ||
  fail "a .basket file without --format: standard error is \"$(cat "$scratch/names_as_numbers_hinted.stderr")\""

# The examples of --help run as written from the source folder and give the same reports.
"$pairsift" --help > "$scratch/help"
for format in baskets onehot; do
  example=$(awk -v start="^  pairsift --format=$format " '
    $0 ~ start { on = 1; sub(/^ +/, ""); line = $0; next }
    on && /^          / { sub(/^ +/, ""); line = line " " $0; next }
    on { print line; on = 0; exit }
    END { if (on) print line }' "$scratch/help")
  [ -n "$example" ] || { fail "no --format=$format example in the help"; continue; }
  mkdir -p "$scratch/help_$format/examples"
  cp "$examples"/* "$scratch/help_$format/examples/"
  read -r -a words <<< "$example"
  (cd "$scratch/help_$format" && "$pairsift" "${words[@]:1}" > out 2> err) ||
    fail "the help's $format example failed: $(cat "$scratch/help_$format/err")"
done
for f in iris_sift_out.txt iris_sift_out.txtmerge.txt iris.tsv mi.txt recall.txt opp_recall.txt; do
  cmp -s "$scratch/help_baskets/$f" "$scratch/help_onehot/$f" ||
    fail "the help's examples differ in $f"
done
[ -s "$scratch/help_baskets/iris_numbered.txt" ] && [ -s "$scratch/help_baskets/iris_numbered.txt.names" ] ||
  fail "the help's baskets example wrote no numbered copy"

exit $failed
