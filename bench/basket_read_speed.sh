#!/usr/bin/env bash
# Times pairsift's readers alone on the groceries baskets of the shared data, scaled to a
# number of lines (the 9,835 baskets over and over): as numbered transactions, as baskets of
# item names, and with ONEHOT=1 also as a one-hot table. The files are made at run time from
# groceries.txt and groceries.items; the numbered file numbers the items in byte order of
# their names, as the baskets reader does, so that every reader fills the same table (checked).
# Builds bench/basket_read_speed.cpp against the build's libraries and prints the best time of
# each reader over the rounds, and their ratio.
#
#   bench/basket_read_speed.sh [build_dir] [lines=1000000] [rounds=5] [data_dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath "${1:-$root/build}")
lines=${2:-1000000}
rounds=${3:-5}
data_dir=${4:-$root/../shared/data}
for lib in libpairsift_lib.a libengine.a; do
  [ -f "$build_dir/$lib" ] || { echo "no $lib in $build_dir: build first" >&2; exit 1; }
done
for f in groceries.txt groceries.items; do
  [ -f "$data_dir/$f" ] || { echo "no $f in $data_dir" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-g++}" -std=c++20 -O2 -I"$root" "$root/bench/basket_read_speed.cpp" \
  "$build_dir/libpairsift_lib.a" "$build_dir/libengine.a" -pthread -o "$work/basket_read_speed"

# The number of each item in byte order of its name (as the baskets reader numbers them).
cut -f2- "$data_dir/groceries.items" | LC_ALL=C sort | awk '{ print $0 "\t" NR - 1 }' \
  > "$work/byte_order"
awk -F'\t' -v lines="$lines" -v work="$work" -v onehot="${ONEHOT:-0}" '
  FILENAME ~ /byte_order$/ { number[$1] = $2; next }
  FILENAME ~ /groceries.items$/ { name[$1] = $2; items++; next }
  { row[n++] = $0 }
  END {
    if (onehot) {
      header = ""
      for (k = 0; k < items; k++) header = header (k ? "," : "") name[k]
      print header > (work "/groceries_onehot.csv")
    }
    for (l = 0; l < lines; l++) {
      m = split(row[l % n], item, " ")
      basket = ""; numbered = ""
      delete present; delete sorted
      for (i = 1; i <= m; i++) {
        basket = basket (i > 1 ? "," : "") name[item[i]]
        sorted[i] = number[name[item[i]]]; present[item[i]] = 1
      }
      # the numbers of a row ascending, as the numbered reader holds them
      for (i = 2; i <= m; i++) for (j = i; j > 1 && sorted[j - 1] + 0 > sorted[j] + 0; j--) {
        t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
      for (i = 1; i <= m; i++) numbered = numbered (i > 1 ? " " : "") sorted[i]
      print basket > (work "/groceries.basket")
      print numbered > (work "/groceries_numbered.txt")
      if (onehot) {
        cells = ""
        for (k = 0; k < items; k++) cells = cells (k ? "," : "") (k in present ? 1 : 0)
        print cells > (work "/groceries_onehot.csv")
      }
    }
  }' "$work/byte_order" "$data_dir/groceries.items" "$data_dir/groceries.txt"
ls -l "$work"/groceries* | awk '{ print $5, $NF }' | sed "s|$work/||"
extra=()
[ "${ONEHOT:-0}" = 0 ] || extra=("$work/groceries_onehot.csv")
"$work/basket_read_speed" "$work/groceries_numbered.txt" "$work/groceries.basket" \
  ${extra[@]+"${extra[@]}"} --rounds "$rounds"
