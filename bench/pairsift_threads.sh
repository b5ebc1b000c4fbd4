#!/usr/bin/env bash
# Times whole pairsift runs with one worker thread and with eight, and against another build
# of pairsift (today's, say) run with default options, on mushroom and retail: n = 10 without
# pruning and with switches 2-4, n = 2 without pruning, retail n = 50 with switches 2-4, and
# retail n = 8235 (peak memory). Every figure is the median of the runs: wall seconds and
# peak memory (KB), from /usr/bin/time. Before timing, the outputs of every variant are
# compared whole (standard output without its "Time taken" line, the exit status and every
# file written).
#
#   bench/pairsift_threads.sh [build_dir] [other_pairsift] [runs] [data_dir]
#
# other_pairsift: a pairsift binary to compare with (skipped when empty or missing). Console
# output goes to /dev/null while timing.
set -euo pipefail
program=pairsift
# shellcheck source=bench/threads_common.sh
source "$(dirname "$0")/threads_common.sh"

# same_output NAME INPUT ARGS...: runs each variant once in a fresh folder and compares what
# they leave.
same_output() {
  local name=$1 input=$2
  shift 2
  local variants=("t1:$binary --threads=1" "t2:$binary --threads=2" "t3:$binary --threads=3"
                  "t8:$binary --threads=8" "default:$binary")
  [ -n "$other" ] && variants+=("other:$other")
  for v in "${variants[@]}"; do
    local label=${v%%:*} cmd=${v#*:}
    mkdir -p "$work/$name-$label"
    # shellcheck disable=SC2086
    (cd "$work/$name-$label" &&
      { $cmd "$input" out.txt "$@" 2> stderr; echo $? > status; } | sed 's/Time taken.*//' \
        > stdout) || true
  done
  for v in "${variants[@]:1}"; do
    diff -r -q "$work/$name-t1" "$work/$name-${v%%:*}" > /dev/null ||
      { echo "$name: outputs of t1 and ${v%%:*} differ" >&2; exit 1; }
  done
  rm -rf "$work/$name"-*
  echo "$name: outputs identical (${#variants[@]} variants)"
}

# workload NAME INPUT ARGS...: compares outputs, then times the variants.
workload() {
  local name=$1 input=$2
  shift 2
  same_output "$name" "$input" "$@"
  local dir=$work/$name
  mkdir -p "$dir"
  read -r t1 m1 < <(measure "$dir" "$binary" --threads=1 "$input" out.txt "$@")
  read -r t8 m8 < <(measure "$dir" "$binary" --threads=8 "$input" out.txt "$@")
  read -r td md < <(measure "$dir" "$binary" "$input" out.txt "$@")
  printf '%s: threads=1 %ss %sKB, threads=8 %ss %sKB, default %ss %sKB; 1 vs 8: %.2fx\n' \
    "$name" "$t1" "$m1" "$t8" "$m8" "$td" "$md" "$(awk -v a="$t1" -v b="$t8" 'BEGIN { print a / b }')"
  if [ -n "$other" ]; then
    read -r to mo < <(measure "$dir" "$other" "$input" out.txt "$@")
    printf '%s: other %ss %sKB; other vs default: %.2fx time, %.2fx memory\n' "$name" "$to" "$mo" \
      "$(awk -v a="$to" -v b="$td" 'BEGIN { print a / b }')" \
      "$(awk -v a="$mo" -v b="$md" 'BEGIN { print b / a }')"
  fi
}

mushroom=$data_dir/mushroom.txt
retail=$data_dir/retail.txt
if [ -f "$mushroom" ]; then
  workload mushroom_n10 "$mushroom" 0 0 0 0 1 1 100 10 0
  workload mushroom_n10_switches_2_4 "$mushroom" 0 1 1 1 1 1 100 10 0
  workload mushroom_n2 "$mushroom" 0 0 0 0 1 1 100 2 0
else
  echo "no mushroom.txt in $data_dir: skipping mushroom"
fi
if [ -f "$retail" ]; then
  workload retail_n50_switches_2_4 "$retail" 0 1 1 1 1 1 100 50 0
  workload retail_n8235_switches_2_4 "$retail" 0 1 1 1 1 1 100 8235 0
else
  echo "no retail.txt in $data_dir: skipping retail"
fi
