#!/usr/bin/env bash
# Builds both programs with their tests and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build_dir=${1:-$root/build}
shift || true
"$root/tools/setup.sh" "$build_dir" -DBUILD_TESTING=ON "$@"
ctest --test-dir "$build_dir" --output-on-failure -j "$("$root/tools/cpu_count.sh")"
