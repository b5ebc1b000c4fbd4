#!/usr/bin/env bash
# Builds the fuzz targets with clang (installing clang and its runtime libraries when they are
# missing) and runs each target for the given seconds on a copy of its seed corpus. Fails on
# the first finding; the input that caused it is left in the build folder (crash-*, leak-*,
# timeout-*, oom-*) and should become a regression test.
#   fuzz/run_fuzzers.sh [seconds=60] [build_dir=build-fuzz] [workers per target=1]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${2:-$root/build-fuzz}
workers=${3:-1}

need=()
command -v clang++ >/dev/null 2>&1 || need+=(clang)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  need+=(libclang-rt-14-dev)
"$root/tools/install_packages.sh" ${need[@]+"${need[@]}"}

cmake -S "$root" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DPAIRMINING_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" -j 4

status=0
for source in "$root"/fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  name=${target%_fuzz}
  corpus=$build_dir/corpus/$name
  mkdir -p "$corpus"
  cp -R "$root/fuzz/corpus/$name/." "$corpus/"
  echo "== $target: $seconds s"
  parallel=()
  [ "$workers" -gt 1 ] && parallel=(-workers="$workers" -jobs="$workers")
  if ! (cd "$build_dir" && "./$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
          -timeout=10 -print_final_stats=1 "${parallel[@]}" \
          "$corpus" > "$build_dir/$target.log" 2>&1); then
    echo "$target: finding, see $build_dir/$target.log"
    tail -n 40 "$build_dir/$target.log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|cov:" "$build_dir/$target.log" | tail -n 2 || true
done
exit $status
