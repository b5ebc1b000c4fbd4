#!/usr/bin/env bash
# Options of both programs on the bundled data: --help and --version on standard output,
# --quiet and --progress leave every report as a run without options writes it, the
# progress line shows under a pseudo-terminal by default, and the table of --tsv holds the
# values of the main report.
# Usage: cli_options_test.sh PAIRMERGE PAIRSIFT EXAMPLES_DIR VERSION
set -u
pairmerge=$1
pairsift=$2
examples=$3
version=$4

# shellcheck source=tests/option_test_common.sh
source "$(dirname "$0")/option_test_common.sh"

# --help, -h and --version: on standard output, nothing on standard error, status 0.
for prog in pairmerge pairsift; do
  bin=${!prog}
  for opt in --help -h; do
    run_in "help_${prog}_$opt" "$bin" "$opt"
    base=$scratch/help_${prog}_$opt
    [ "$(cat "$base.status")" = 0 ] || fail "$prog $opt: status $(cat "$base.status")"
    [ -s "$base.stderr" ] && fail "$prog $opt wrote to standard error"
    for word in "Usage: $prog" "--quiet" "--progress" "--names=FILE" "--tsv=FILE" "--html=FILE" "Example"; do
      grep -qF -- "$word" "$base.stdout" || fail "$prog $opt: no \"$word\" in the help"
    done
  done
  run_in "version_$prog" "$bin" --version
  [ "$(cat "$scratch/version_$prog.stdout")" = "$prog $version" ] ||
    fail "$prog --version printed \"$(cat "$scratch/version_$prog.stdout")\""
  [ "$(cat "$scratch/version_$prog.status")" = 0 ] || fail "$prog --version: status"
done
grep -qF -- "--classes=FILE" "$scratch/help_pairmerge_--help.stdout" ||
  fail "pairmerge --help does not list --classes"
# Help answers even beside an option value that would stop a run; an unknown option does not.
run_in help_beside_bad "$pairsift" --threads=0 --help
[ "$(cat "$scratch/help_beside_bad.status")" = 0 ] || fail "--help beside --threads=0: status"
run_in help_unknown "$pairsift" --frobnicate --help
[ "$(cat "$scratch/help_unknown.status")" = 1 ] || fail "--help after an unknown option: status"
grep -qF -- "--frobnicate" "$scratch/help_unknown.stderr" || fail "unknown option not named"

# The help's example runs as written from the source folder.
for prog in pairmerge pairsift; do
  example=$(grep -E "^  $prog --quiet" "$scratch/help_${prog}_--help.stdout" | sed 's/^  //')
  continuation=$(grep -A1 -E "^  $prog --quiet" "$scratch/help_${prog}_--help.stdout" |
                 sed -n 2p | grep -E '^ {10,}[0-9]' || true)
  [ -n "$example" ] || { fail "$prog: no example in the help"; continue; }
  mkdir -p "$scratch/example_$prog/examples"
  cp "$examples"/* "$scratch/example_$prog/examples/"
  read -r -a words <<< "$example $continuation"
  (cd "$scratch/example_$prog" && "${!prog}" "${words[@]:1}" > out 2> err) ||
    fail "$prog: the help's example failed: $(cat "$scratch/example_$prog/err")"
  # The files the help says the example writes are the files it writes.
  said=$(grep -A2 -E '^writes ' "$scratch/help_${prog}_--help.stdout" | tr '\n' ' ' |
         sed -E 's/^writes //; s/, rating.*//; s/\.? *$//; s/,? and / /; s/,//g' | tr ' ' '\n' |
         grep -v '^$' | sort)
  written=$(cd "$scratch/example_$prog" && find . -maxdepth 1 -type f ! -name out ! -name err |
            sed 's|^\./||' | sort)
  [ "$said" = "$written" ] || fail "$prog: the help's example names \"$(echo $said)\", writes \"$(echo $written)\""
done

# --quiet leaves standard output empty; --progress writes only to standard error. Every
# report is the same as without options.
for prog in pairmerge pairsift; do
  bin=${!prog}
  args_name=${prog#pair}_args[@]
  args=("${!args_name}")
  run_in "plain_$prog" "$bin" "${args[@]}"
  run_in "quiet_$prog" "$bin" --quiet "${args[@]}"
  run_in "progress_$prog" "$bin" --progress "${args[@]}"
  run_in "noprogress_$prog" "$bin" --no-progress "${args[@]}"
  for variant in quiet progress noprogress; do
    diff -r "$scratch/plain_$prog" "$scratch/${variant}_$prog" > /dev/null ||
      fail "$prog --$variant changed a report"
    [ "$(cat "$scratch/${variant}_$prog.status")" = 0 ] || fail "$prog --$variant: status"
  done
  [ -s "$scratch/quiet_$prog.stdout" ] && fail "$prog --quiet wrote to standard output"
  [ -s "$scratch/quiet_$prog.stderr" ] && fail "$prog --quiet wrote to standard error"
  cmp -s <(mask_time "$scratch/plain_$prog.stdout") <(mask_time "$scratch/progress_$prog.stdout") ||
    fail "$prog --progress changed standard output"
  [ -s "$scratch/noprogress_$prog.stderr" ] && fail "$prog --no-progress wrote to standard error"
  [ -s "$scratch/plain_$prog.stderr" ] && fail "$prog drew progress while standard error is a file"
done
grep -qE 'pairs 15 of 15 \(100\.0%\)' "$scratch/progress_pairmerge.stderr" ||
  fail "pairmerge --progress: no final line, got: $(tr '\r' '|' < "$scratch/progress_pairmerge.stderr")"
grep -qE 'starting attributes 3 of 3 \(100\.0%\), sets evaluated [0-9]+' \
  "$scratch/progress_pairsift.stderr" ||
  fail "pairsift --progress: no final line, got: $(tr '\r' '|' < "$scratch/progress_pairsift.stderr")"
# --no-progress after --progress wins, and the other way round.
run_in last_no "$pairmerge" --progress --no-progress "${merge_args[@]}"
[ -s "$scratch/last_no.stderr" ] && fail "--no-progress given last still drew"
run_in last_yes "$pairmerge" --no-progress --progress "${merge_args[@]}"
[ -s "$scratch/last_yes.stderr" ] || fail "--progress given last drew nothing"

# Under a pseudo-terminal the progress line is on by default, and --no-progress ends it.
if command -v script > /dev/null 2>&1; then
  mkdir -p "$scratch/tty" "$scratch/tty_off"
  (cd "$scratch/tty" && script -qec "'$pairmerge' ${merge_args[*]}" /dev/null > ../tty.out 2>&1)
  grep -q 'pairs 15 of 15' "$scratch/tty.out" || fail "no progress line on a terminal"
  (cd "$scratch/tty_off" &&
   script -qec "'$pairmerge' --no-progress ${merge_args[*]}" /dev/null > ../tty_off.out 2>&1)
  grep -q 'pairs 15 of' "$scratch/tty_off.out" && fail "--no-progress drew on a terminal"
  diff -r "$scratch/plain_pairmerge" "$scratch/tty" > /dev/null ||
    fail "the progress line on a terminal changed a report"
else
  fail "script (bsdutils) is missing: tools/setup.sh installs it"
fi

# --tsv: the header, one row per result in report order, and the values of the main report
# (written here with six significant digits, as the report writes them).
check_table() {
  local report=$1 table=$2 label=$3
  local header
  header=$(head -n 1 "$table")
  [ "$header" = "$(printf 'rank\tx\ty\tmi\tsupport\tcount\tconfidence\treverse_confidence\tall_confidence\tlift\tentropy\tratio')" ] ||
    fail "$label: header is \"$header\""
  [ "$(($(wc -l < "$table") - 1))" = "$(wc -l < "$report")" ] ||
    fail "$label: $(($(wc -l < "$table") - 1)) rows for $(wc -l < "$report") results"
  local rows
  rows=$(tail -n +2 "$table" | awk -F'\t' '{
      printf "mi:%g\t p:%g\t entropy:%g\t ratio:%g\t recall:%g\t\t allconf:%g\t\t oppRecall:%g\n",
             $4, $5, $11, $12, $7, $9, $8 }')
  local measures
  measures=$(sed -E 's/^.*\t(mi:)/\1/' "$report")
  [ "$rows" = "$measures" ] || { fail "$label: values differ from the main report";
    diff <(echo "$rows") <(echo "$measures") | head -n 6; }
  tail -n +2 "$table" | awk -F'\t' -v label="$label" '$1 != NR { print label ": rank " $1 " in row " NR; exit 1 }' ||
    fail "$label: ranks"
}
run_in tsv_pairmerge "$pairmerge" --tsv=table.tsv "${merge_args[@]}"
check_table "$scratch/tsv_pairmerge/out.txt" "$scratch/tsv_pairmerge/table.tsv" pairmerge
run_in tsv_pairsift "$pairsift" --tsv=table.tsv "${sift_args[@]}"
check_table "$scratch/tsv_pairsift/out.txt" "$scratch/tsv_pairsift/table.tsv" pairsift
# pairmerge's sides carry the intervals of the main report: attribute 1 with the bounds of
# the first result.
first=$(head -n 1 "$scratch/tsv_pairmerge/out.txt" | tr '\t' '\n' | grep -E '^1:\[' | sed 's/ $//')
row=$(sed -n 2p "$scratch/tsv_pairmerge/table.tsv" | cut -f3)
[ "1=[$(echo "$first" | sed -E 's/^1:\[//; s/, /,/; s/\]$//')]" = "$row" ] ||
  fail "pairmerge table: y side \"$row\" for \"$first\""
mv "$scratch/tsv_pairmerge/table.tsv" "$scratch/merge_table.tsv"
mv "$scratch/tsv_pairsift/table.tsv" "$scratch/sift_table.tsv"
for prog in pairmerge pairsift; do
  diff -r "$scratch/plain_$prog" "$scratch/tsv_$prog" > /dev/null || fail "$prog --tsv changed a report"
done

# --names: attributes named by their line, the rest by number.
printf 'sepal length\nrow\n\npetal length\n' > "$scratch/iris.names"
run_in names "$pairmerge" --tsv=table.tsv --names="$scratch/iris.names" "${merge_args[@]}"
cut -f3 "$scratch/names/table.tsv" | tail -n +2 | grep -qvE '^row=\[' && fail "names: y side not named row"
cut -f2 "$scratch/names/table.tsv" | tail -n +2 | grep -qE '(^|;)(0|1|3)=' &&
  fail "names: a named attribute shown by number"
cut -f2 "$scratch/names/table.tsv" | grep -qE '(^|;)2=' ||
  fail "names: attribute 2 (empty line) should go by its number"

# --classes: the class file given is used instead of the one named from the input.
mkdir -p "$scratch/classes"
cp "$examples/iris_rowid.txt" "$scratch/classes/data.txt"
run_in classes/run "$pairmerge" --classes="$examples/iris_rowid.classes" ../data.txt out.txt 0.5 20 1 1 0
[ "$(cat "$scratch/classes/run.status")" = 0 ] || fail "--classes: status $(cat "$scratch/classes/run.status")"
cmp -s "$scratch/classes/run/out.txtmerge.txt" "$scratch/plain_pairmerge/out.txtmerge.txt" ||
  fail "--classes: merge report differs from the one rated against the file beside the input"

# --no-evaluation: a table whose rows are no documents (wine with its class as the right
# attribute) ends with the status of the search: 0, the search's reports as a run with the
# evaluation writes them, no merge report, and no class file needed.
mkdir -p "$scratch/noeval"
cp "$examples/wine.txt" "$scratch/noeval/wine.txt"
run_in noeval/rated "$pairmerge" --quiet ../wine.txt out 0.5 10 1 12 0
run_in noeval/plain "$pairmerge" --quiet --no-evaluation ../wine.txt out 0.5 10 1 12 0
[ "$(cat "$scratch/noeval/rated.status")" = 1 ] || fail "wine rated: status $(cat "$scratch/noeval/rated.status")"
[ "$(cat "$scratch/noeval/plain.status")" = 0 ] || fail "--no-evaluation: status $(cat "$scratch/noeval/plain.status")"
[ -s "$scratch/noeval/plain.stderr" ] && fail "--no-evaluation wrote to standard error"
[ -e "$scratch/noeval/plain/outmerge.txt" ] && fail "--no-evaluation wrote a merge report"
rm -f "$scratch/noeval/rated/outmerge.txt"
diff -r "$scratch/noeval/rated" "$scratch/noeval/plain" > /dev/null ||
  fail "--no-evaluation: the search's reports differ"

# Refused before anything is written, with one line on standard error and status 1: options
# out of place, short options other than -h, and a right attribute named twice.
refusals=(
  "pairmerge|option --tsv=x.tsv: options go before the arguments|$examples/iris_rowid.txt out.txt --tsv=x.tsv 0.5 20 1 1 0"
  "pairsift|option --quiet: options go before the arguments|$examples/iris_transactions.txt out.txt 0 1 1 0 1 1 20 3 0 --quiet"
  "pairsift|unknown option -q|-q $examples/iris_transactions.txt out.txt 0 1 1 0 1 1 20 3 0"
  "pairmerge|unknown option -t|--quiet -t 4 $examples/iris_rowid.txt out.txt 0.5 20 1 1 0"
  "pairmerge|option --classes: no clusters are rated under --no-evaluation|--no-evaluation --classes=x $examples/iris_rowid.txt out.txt 0.5 20 1 1 0"
  "pairmerge|argument 8 (right attribute): attribute 1 is named twice, first by argument 6|$examples/iris_rowid.txt out.txt 0.5 20 3 1 3 1 0"
)
k=0
for refusal in "${refusals[@]}"; do
  IFS='|' read -r prog line words <<< "$refusal"
  read -r -a argv <<< "$words"
  k=$((k + 1))
  run_in "refused_$k" "${!prog}" "${argv[@]}"
  [ "$(cat "$scratch/refused_$k.status")" = 1 ] || fail "$prog $words: status $(cat "$scratch/refused_$k.status")"
  [ "$(cat "$scratch/refused_$k.stderr")" = "$line" ] ||
    fail "$prog $words: standard error \"$(cat "$scratch/refused_$k.stderr")\", expected \"$line\""
  [ -s "$scratch/refused_$k.stdout" ] && fail "$prog $words wrote to standard output"
  [ -z "$(ls -A "$scratch/refused_$k")" ] || fail "$prog $words wrote $(ls -A "$scratch/refused_$k")"
done

# Numbers that are not wholly numbers read as before, with one warning line each, in
# argument order; every report is that of the numbers they read as. Right attributes given
# out of order are taken in ascending order.
lenient=(
  "pairmerge|0,5 20x 1 1 0|0 20 1 1 0|argument 3 (merging_threshold): \"0,5\" is not a number; read as 0
argument 4 (number_of_result): \"20x\" is not a number; read as 20"
  "pairmerge|0.5 20 2 3 1 0|0.5 20 2 1 3 0|"
  "pairsift|0 1 1 0 1x 1 20 3 0 extra|0 1 1 0 1 1 20 3 0|argument 7 (l): \"1x\" is not a number; read as 1"
)
k=0
for case in "${lenient[@]}"; do
  IFS='|' read -r -d '' prog given same warnings <<< "$case"
  warnings=${warnings%$'\n'}
  read -r -a given_argv <<< "$given"
  read -r -a same_argv <<< "$same"
  input=$examples/iris_rowid.txt
  [ "$prog" = pairsift ] && input=$examples/iris_transactions.txt
  k=$((k + 1))
  run_in "lenient_$k" "${!prog}" --quiet "$input" out.txt "${given_argv[@]}"
  run_in "lenient_same_$k" "${!prog}" --quiet "$input" out.txt "${same_argv[@]}"
  [ "$(cat "$scratch/lenient_$k.status")" = 0 ] || fail "$prog $given: status"
  [ "$(cat "$scratch/lenient_$k.stderr")" = "$warnings" ] ||
    fail "$prog $given: standard error \"$(cat "$scratch/lenient_$k.stderr")\""
  diff -r "$scratch/lenient_$k" "$scratch/lenient_same_$k" > /dev/null ||
    fail "$prog $given: reports differ from those of $same"
done
# A warning comes before the error line of the same command line.
run_in lenient_refused "$pairsift" "${sift_args[0]}" out.txt 0 1 1 0 1 1 none 3 0
[ "$(cat "$scratch/lenient_refused.stderr")" = 'argument 9 (number_of_result): "none" is not a number; read as 0
argument 9 (number_of_result): must be at least 1, got none' ] ||
  fail "warning and error: \"$(cat "$scratch/lenient_refused.stderr")\""

exit $failed
