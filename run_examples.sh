#!/usr/bin/env bash
# Builds both programs and runs them on the bundled example data; the reports land in
# example-output/pairmerge and example-output/pairsift, each run's HTML report beside them.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/setup.sh" "$root/build" -DBUILD_TESTING=OFF
out="$root/example-output"
mkdir -p "$out/pairmerge"
cd "$out/pairmerge"
echo "== pairmerge on the iris table (attribute 1 is the row number, read as the document)"
"$root/build/pairmerge" --html=iris_report.html ../../examples/iris_rowid.txt iris_out 0.5 20 1 1 0 > console.txt
tail -c 200 console.txt; echo
echo "reports: $out/pairmerge (iris_out, iris_outmerge.txt, recall.txt, mi.txt, opp_recall.txt; console in console.txt)"
echo "HTML report: $out/pairmerge/iris_report.html"

echo "== pairmerge on the same table as CSV with a header: what the measurements and the class tell of the sepal width"
"$root/build/pairmerge" --quiet --format=csv --tsv=iris_csv.tsv ../../examples/iris.csv iris_csv_out 0.5 20 1 sepal_width 1 class
head -n 4 iris_csv.tsv | cut -f 1-4
echo "reports: $out/pairmerge (iris_csv_out, iris_csv.tsv)"

mkdir -p "$out/pairsift"
cd "$out/pairsift"
echo "== pairsift on Iris as transactions (items 0-2 the class, 3-14 binned measurements)"
"$root/build/pairsift" --html=iris_sift_report.html ../../examples/iris_transactions.txt iris_sift_out.txt 0 1 1 0 1 1 20 3 0 > console.txt
tail -c 200 console.txt; echo
echo "reports: $out/pairsift (iris_sift_out.txt, iris_sift_out.txtmerge.txt, recall.txt, mi.txt, opp_recall.txt; console in console.txt)"
echo "HTML report: $out/pairsift/iris_sift_report.html"
echo "== pairsift on the same data as baskets of item names, the class items on the left (examples/iris_left.txt)"
"$root/build/pairsift" --quiet --format=baskets --left=../../examples/iris_left.txt --tsv=iris_baskets.tsv ../../examples/iris.basket iris_baskets_out.txt 0 1 1 0 1 1 20 3 0
head -n 4 iris_baskets.tsv | cut -f 1-4
echo "reports: $out/pairsift (iris_baskets_out.txt, iris_baskets.tsv)"
