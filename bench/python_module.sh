#!/usr/bin/env bash
# Times the Python module's search against the program's on the same run and thread count:
# pairmerge on Wine (right attribute 12) and pairsift on mushroom (n = 2, no pruning), the
# program with --quiet (its reports in a scratch folder), the module without reports and with
# them (reports_to, another scratch folder); the median wall time of each over the runs, and
# the ratios to the program's.
# Usage: bench/python_module.sh [build_dir] [runs] [threads] [data_dir]
# The build folder holds the programs and python/pairmining (a CMake build with pybind11).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-7}
threads=${3:-4}
data=$(cd "${4:-$root/../shared/data}" && pwd)
python=/usr/bin/python3
[ -x "$build/pairmerge" ] && [ -x "$build/pairsift" ] ||
  { echo "no pairmerge and pairsift in $build" >&2; exit 1; }
ls "$build"/python/pairmining/_pairmining*.so >/dev/null 2>&1 ||
  { echo "no Python module in $build/python (is pybind11 installed?)" >&2; exit 1; }
for file in wine.txt mushroom.txt; do
  [ -f "$data/$file" ] || { echo "no $data/$file" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

PYTHONPATH="$build/python" "$python" - "$build" "$runs" "$threads" "$data" "$scratch" <<'PY'
import os
import statistics
import subprocess
import sys
import time

import pairmining as pm

build, runs, threads, data, scratch = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), \
    sys.argv[4], sys.argv[5]

CASES = [
    ("pairmerge wine, right 12",
     [f"{build}/pairmerge", "--quiet", "--no-evaluation", f"--threads={threads}",
      f"{data}/wine.txt", "out.txt", "0.5", "100", "1", "12", "0"],
     lambda **kw: pm.pairmerge(f"{data}/wine.txt", right=[12], results=100, threads=threads,
                               **kw)),
    ("pairsift mushroom, n = 2, no pruning",
     [f"{build}/pairsift", "--quiet", f"--threads={threads}", f"{data}/mushroom.txt",
      "out.txt", "0", "0", "0", "0", "1", "1", "100", "2", "0"],
     lambda **kw: pm.pairsift(f"{data}/mushroom.txt", left=2, prune=(0, 0, 0, 0),
                              results=100, threads=threads, **kw)),
]


def median_seconds(run):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


print(f"median wall seconds of {runs} runs at --threads={threads}")
print(f"{'run':38} {'program':>8} {'module':>8} {'ratio':>6} {'+reports':>9} {'ratio':>6}")
reports = f"{scratch}/module"
os.mkdir(reports)
for name, command, call in CASES:
    program = median_seconds(
        lambda: subprocess.run(command, cwd=scratch, check=True, stdout=subprocess.DEVNULL))
    frame = call()
    expected = subprocess.run(command[:2] + [f"--tsv={scratch}/t.tsv"] + command[2:],
                              cwd=scratch, check=True, stdout=subprocess.DEVNULL)
    with open(f"{scratch}/t.tsv") as f:
        if f.read() != frame.attrs["tsv"]:
            sys.exit(f"{name}: the module's results differ from the program's")
    module = median_seconds(call)
    with_reports = median_seconds(lambda: call(reports_to=reports))
    print(f"{name:38} {program:8.3f} {module:8.3f} {module / program:6.2f} "
          f"{with_reports:9.3f} {with_reports / program:6.2f}")
PY
