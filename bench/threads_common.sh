# Shared part of the thread benchmarks (sourced, not run): reads the arguments
# [build_dir] [other_binary] [runs] [data_dir] for the program named in $program, sets
# binary, other, runs, data_dir and a scratch folder work (removed on exit), and defines
# measure.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(realpath "${1:-$root/build}")
other=${2:-}
runs=${3:-3}
data_dir=$(realpath "${4:-$root/../shared/data}")
binary=$build_dir/$program
[ -x "$binary" ] || { echo "no $program in $build_dir: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
if [ -n "$other" ] && [ ! -x "$other" ]; then
  echo "no $program at $other: skipping the comparison" >&2
  other=""
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure DIR COMMAND...: prints "median_wall median_peak_kb" over $runs runs in DIR.
measure() {
  local dir=$1
  shift
  local walls=() peaks=()
  for ((i = 0; i < runs; i++)); do
    (cd "$dir" && /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2> /dev/null) || true
    read -r wall peak < <(tail -n 1 "$work/time")
    walls+=("$wall")
    peaks+=("$peak")
  done
  local w p
  w=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  p=$(printf '%s\n' "${peaks[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  echo "$w $p"
}
