#!/usr/bin/env bash
# Makes the README's pictures of the HTML report: runs both programs on the bundled examples
# with --html, checks each page in headless Chromium and keeps a screenshot of its top part
# as docs/pairmerge-report.png and docs/pairsift-report.png.
# Usage: tools/make_screenshots.sh [build_dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
# The screenshots are 1200 pixels wide and at most this tall.
max_height=2400

[ -x "$build/pairmerge" ] && [ -x "$build/pairsift" ] ||
  "$root/tools/setup.sh" "$build" -DBUILD_TESTING=OFF
need=()
command -v chromium >/dev/null 2>&1 || need+=(chromium)
[ -d /usr/share/fonts/truetype/liberation ] || need+=(fonts-liberation)
command -v python3 >/dev/null 2>&1 || need+=(python3)
"$root/tools/install_packages.sh" ${need[@]+"${need[@]}"}

# The runs read copies of the examples beside them and find the programs on PATH, so that
# the pages show plain file and program names.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/iris_rowid.txt "$root"/examples/iris_rowid.classes \
   "$root"/examples/iris_transactions.txt "$work"/
cd "$work"
PATH=$build:$PATH pairmerge --quiet --html=pairmerge.html --tsv=pairmerge.tsv \
  iris_rowid.txt iris_out 0.5 20 1 1 0
PATH=$build:$PATH pairsift --quiet --html=pairsift.html --tsv=pairsift.tsv \
  iris_transactions.txt iris_sift_out.txt 0 1 1 0 1 1 20 3 0

mkdir -p "$root/docs"
check="$root/tests/html/check_page.py"
python3 "$check" pairmerge.html --program pairmerge --tsv pairmerge.tsv \
  --full-page "$max_height" --screenshot "$root/docs/pairmerge-report.png"
python3 "$check" pairsift.html --program pairsift --tsv pairsift.tsv \
  --groups "$(wc -l < iris_sift_out.txtmerge.txt)" \
  --full-page "$max_height" --screenshot "$root/docs/pairsift-report.png"
ls -l "$root/docs/pairmerge-report.png" "$root/docs/pairsift-report.png"
