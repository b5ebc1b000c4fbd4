#!/usr/bin/env bash
# Builds both programs and runs them on the bundled example data. Each run is quiet and
# writes its table of results (--tsv) and its HTML report (--html) beside the reports, in
# example-output/pairmerge and example-output/pairsift; what is printed here is a short
# summary of each run: its best results from the table and where the files are.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/setup.sh" "$root/build" -DBUILD_TESTING=OFF
out="$root/example-output"
examples="$root/examples"

# summary TABLE FILES...: the best five results of a --tsv table (rank, mi, X -> Y, with
# long sides shortened), then where the run's files are.
summary() {
  local table=$1
  shift
  awk -F '\t' 'function cut(s) { return length(s) > 60 ? substr(s, 1, 57) "..." : s }
    NR == 1 { next }
    NR <= 6 { printf "  %3s  mi %.4f  %s  ->  %s\n", $1, $4, cut($2), cut($3) }
    END { if (NR > 6) printf "  ... %d results in all\n", NR - 1 }' "$table"
  echo "  files in $(pwd): $*"
}

mkdir -p "$out/pairmerge"
cd "$out/pairmerge"
echo "== pairmerge on the iris table (attribute 1 is the row number, read as the document)"
"$root/build/pairmerge" --quiet --tsv=iris.tsv --html=iris_report.html \
  "$examples/iris_rowid.txt" iris_out 0.5 20 1 1 0
summary iris.tsv iris_out iris_outmerge.txt 0-0iris_out recall.txt mi.txt opp_recall.txt \
  iris.tsv iris_report.html

echo "== pairmerge on the same table as CSV with a header: what the measurements and the class tell of the sepal width"
"$root/build/pairmerge" --quiet --format=csv --tsv=iris_csv.tsv --html=iris_csv_report.html \
  "$examples/iris.csv" iris_csv_out 0.5 20 1 sepal_width 1 class
summary iris_csv.tsv iris_csv_out iris_csv_outmerge.txt iris_csv.tsv iris_csv_report.html

echo "== pairmerge on the wine table, its class as the right attribute (rows are no documents: --no-evaluation)"
"$root/build/pairmerge" --quiet --no-evaluation --format=tsv --tsv=wine.tsv \
  --html=wine_report.html "$examples/wine.tsv" wine_out 0.5 20 1 class 0
summary wine.tsv wine_out wine.tsv wine_report.html

mkdir -p "$out/pairsift"
cd "$out/pairsift"
echo "== pairsift on Iris as transactions (items 0-2 the class, 3-14 binned measurements)"
"$root/build/pairsift" --quiet --tsv=iris_sift.tsv --html=iris_sift_report.html \
  "$examples/iris_transactions.txt" iris_sift_out.txt 0 1 1 0 1 1 20 3 0
summary iris_sift.tsv iris_sift_out.txt iris_sift_out.txtmerge.txt recall.txt mi.txt opp_recall.txt \
  iris_sift.tsv iris_sift_report.html

echo "== pairsift on the same data as baskets of item names, the class items on the left (examples/iris_left.txt)"
"$root/build/pairsift" --quiet --format=baskets --left="$examples/iris_left.txt" \
  --tsv=iris_baskets.tsv --html=iris_baskets_report.html \
  "$examples/iris.basket" iris_baskets_out.txt 0 1 1 0 1 1 20 3 0
summary iris_baskets.tsv iris_baskets_out.txt iris_baskets_out.txtmerge.txt iris_baskets.tsv \
  iris_baskets_report.html
