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

mkdir -p "$out/pairsift"
cd "$out/pairsift"
echo "== pairsift on Iris as transactions (items 0-2 the class, 3-14 binned measurements)"
"$root/build/pairsift" --html=iris_sift_report.html ../../examples/iris_transactions.txt iris_sift_out.txt 0 1 1 0 1 1 20 3 0 > console.txt
tail -c 200 console.txt; echo
echo "reports: $out/pairsift (iris_sift_out.txt, iris_sift_out.txtmerge.txt, recall.txt, mi.txt, opp_recall.txt; console in console.txt)"
echo "HTML report: $out/pairsift/iris_sift_report.html"
