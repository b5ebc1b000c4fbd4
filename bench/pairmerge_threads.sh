#!/usr/bin/env bash
# Times whole pairmerge runs with one worker thread and with eight, and against another
# build of pairmerge (today's, say), on wine right 12 and on a seeded 16-attribute table of
# 2,000 rows with 4 right attributes; then the balancing alone on the 569-row, 8-column shape.
# Every figure is the median of the runs: wall seconds and peak memory (KB), from
# /usr/bin/time. Before timing, the outputs of every variant are compared whole (standard
# output without its "Time taken" line, the exit status and every file written).
#
#   bench/pairmerge_threads.sh [build_dir] [other_pairmerge] [runs] [data_dir]
#
# other_pairmerge: a pairmerge binary to compare with, run with default options (skipped
# when empty or missing). Console output goes to /dev/null while timing.
#
# LARGE=1 also runs the seeded 640,000-row table of 7 attributes (right 4 5 6) at 1, 2, 4
# and 8 threads: median wall seconds, peak memory, and the memory each worker past the first
# adds per table row.
set -euo pipefail
program=pairmerge
# shellcheck source=bench/threads_common.sh
source "$(dirname "$0")/threads_common.sh"

# same_output NAME FILES -- COMMAND... : runs each variant once in a fresh folder holding
# FILES and compares what they leave.
same_output() {
  local name=$1
  shift
  local files=()
  while [ "$1" != "--" ]; do files+=("$1"); shift; done
  shift
  local variants=("t1:$binary --threads=1" "t8:$binary --threads=8" "default:$binary")
  [ -n "$other" ] && variants+=("other:$other")
  for v in "${variants[@]}"; do
    local label=${v%%:*} cmd=${v#*:}
    mkdir -p "$work/$name-$label"
    cp "${files[@]}" "$work/$name-$label/"
    # shellcheck disable=SC2086
    # Standard output can run to gigabytes: it is compared by its digest.
    (cd "$work/$name-$label" &&
      { $cmd "$@" 2> stderr; echo $? > status; } | sed 's/Time taken.*//' | sha256sum > stdout.sha256) || true
  done
  for v in "${variants[@]:1}"; do
    diff -r -q "$work/$name-t1" "$work/$name-${v%%:*}" > /dev/null ||
      { echo "$name: outputs of t1 and ${v%%:*} differ" >&2; exit 1; }
  done
  rm -rf "$work/$name"-*
  echo "$name: outputs identical (${#variants[@]} variants)"
}

# workload NAME FILES -- ARGS...: compares outputs, then times the variants.
workload() {
  local name=$1
  shift
  local files=()
  while [ "$1" != "--" ]; do files+=("$1"); shift; done
  shift
  same_output "$name" "${files[@]}" -- "$@"
  local dir=$work/$name
  mkdir -p "$dir"
  cp "${files[@]}" "$dir/"
  read -r t1 m1 < <(measure "$dir" "$binary" --threads=1 "$@")
  read -r t8 m8 < <(measure "$dir" "$binary" --threads=8 "$@")
  read -r td md < <(measure "$dir" "$binary" "$@")
  printf '%s: threads=1 %ss %sKB, threads=8 %ss %sKB, default %ss %sKB; 1 vs 8: %.2fx\n' \
    "$name" "$t1" "$m1" "$t8" "$m8" "$td" "$md" "$(awk -v a="$t1" -v b="$t8" 'BEGIN { print a / b }')"
  if [ -n "$other" ]; then
    read -r to mo < <(measure "$dir" "$other" "$@")
    printf '%s: other %ss %sKB; time other/default %.2fx, peak memory default/other %.2fx\n' "$name" "$to" "$mo" \
      "$(awk -v a="$to" -v b="$td" 'BEGIN { print a / b }')" \
      "$(awk -v a="$mo" -v b="$md" 'BEGIN { print b / a }')"
  fi
}

if [ -f "$data_dir/wine.txt" ]; then
  workload wine12 "$data_dir/wine.txt" "$data_dir/wine.classes" -- wine.txt out 0.5 100 1 12 0
else
  echo "no wine.txt in $data_dir: skipping wine right 12"
fi

python3 "$root/bench/generate_table.py" --rows 2000 --attributes 16 --distinct 100 --seed 1 \
  > "$work/g16.txt"
workload table16 "$work/g16.txt" -- g16.txt out 0.5 100 4 12 13 14 15 0

if [ "${LARGE:-0}" = 1 ]; then
  rows=640000
  python3 "$root/bench/generate_table.py" --rows "$rows" --attributes 7 --distinct 50 --seed 1 \
    > "$work/t640k.txt"
  same_output t640k "$work/t640k.txt" -- t640k.txt out 0.5 100 3 4 5 6 0
  mkdir -p "$work/t640k"
  cp "$work/t640k.txt" "$work/t640k/"
  for threads in 1 2 4 8; do
    read -r wall peak < <(measure "$work/t640k" "$binary" --threads="$threads" t640k.txt out 0.5 \
      100 3 4 5 6 0)
    [ "$threads" = 1 ] && { wall1=$wall; peak1=$peak; }
    printf 't640k: threads=%s %ss %sKB; %.2fx of one thread' "$threads" "$wall" "$peak" \
      "$(awk -v a="$wall1" -v b="$wall" 'BEGIN { print a / b }')"
    [ "$threads" = 1 ] ||
      printf ', %.1f bytes per row per added worker' \
        "$(awk -v p="$peak" -v q="$peak1" -v t="$threads" -v r="$rows" \
          'BEGIN { print (p - q) * 1024 / (t - 1) / r }')"
    echo
  done
fi

python3 "$root/bench/generate_table.py" --rows 569 --attributes 8 --distinct 500 --seed 1 \
  > "$work/t569.txt"
if [ -x "$build_dir/balance_bench" ]; then
  echo "balancing alone, 569 rows, 8 columns, right 6 7:"
  "$build_dir/balance_bench" "$work/t569.txt" 6 7 --rounds "$runs"
fi
