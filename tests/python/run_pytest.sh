#!/usr/bin/env bash
# Runs the pytest tests of the Python module against the built programs.
# Arguments: python, the folder holding the built package, pairmerge, pairsift, the examples
# folder, whether the build is an AddressSanitizer one and a ThreadSanitizer one, and the C++
# compiler of the build (which knows where its sanitizer runtime lies).
set -euo pipefail
python=$1 package_dir=$2 pairmerge=$3 pairsift=$4 examples=$5 asan=$6 tsan=$7 cxx=${8:-g++}
here=$(cd "$(dirname "$0")" && pwd)

if [ "$tsan" = 1 ] || [ "$tsan" = ON ] || [ "$tsan" = TRUE ]; then
  # An interpreter that is not built for ThreadSanitizer cannot host an instrumented module:
  # its own threads and allocations are invisible to the tool, which then reports races
  # that are none, or stops at load ("cannot allocate memory in static TLS block").
  echo "skipped: the module is not tested under ThreadSanitizer (Python is not instrumented)"
  exit 77
fi
if [ "$asan" = 1 ] || [ "$asan" = ON ] || [ "$asan" = TRUE ]; then
  # The sanitizer runtime must come first in the process: preloaded into the interpreter,
  # which is not instrumented itself (its leaks are not the module's: no leak check). The C++
  # runtime is preloaded too, as the sanitizer's hook on thrown exceptions finds the one it
  # wraps only in a library loaded before it starts.
  export LD_PRELOAD="$("$cxx" -print-file-name=libasan.so) $("$cxx" -print-file-name=libstdc++.so)"
  export ASAN_OPTIONS=detect_leaks=0:${ASAN_OPTIONS:-}
fi

export PYTHONPATH=$package_dir${PYTHONPATH:+:$PYTHONPATH}
export PAIRMERGE=$pairmerge PAIRSIFT=$pairsift PAIRMINING_EXAMPLES=$examples
export PYTHONDONTWRITEBYTECODE=1
cd "$here"
exec "$python" -m pytest -q -p no:cacheprovider "$here"
