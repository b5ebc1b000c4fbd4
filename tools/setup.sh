#!/usr/bin/env bash
# Installs what the build needs when it is missing (Debian packages), then configures and
# builds into the folder given as $1 with the CMake options that follow.
set -euo pipefail
build_dir=$1
shift

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# The manual-page test formats the pages with groff; the progress test runs a program
# under a pseudo-terminal with script (bsdutils).
command -v groff >/dev/null 2>&1 || need+=(groff-base)
command -v script >/dev/null 2>&1 || need+=(bsdutils)
# The ThreadSanitizer build of the tests links libtsan.
ldconfig -p 2>/dev/null | grep -q 'libtsan\.so' || need+=(libtsan2)
# The tests of the HTML report open it in headless Chromium, driven by a Python script
# (standard library only); a font is needed for the screenshots to show text. A build
# without tests needs none of them.
case " $* " in
  *" -DBUILD_TESTING=OFF "*) ;;
  *)
    command -v chromium >/dev/null 2>&1 || need+=(chromium)
    [ -d /usr/share/fonts/truetype/liberation ] || need+=(fonts-liberation)
    command -v python3 >/dev/null 2>&1 || need+=(python3)
    # The Python module (python/) is built with pybind11 and tested with pytest on Debian's
    # python3, with pandas and NumPy for its frames and arrays.
    [ -f /usr/lib/cmake/pybind11/pybind11Config.cmake ] || need+=(pybind11-dev)
    /usr/bin/python3 -c 'import pybind11' >/dev/null 2>&1 || need+=(python3-pybind11)
    /usr/bin/python3 -c 'import pandas' >/dev/null 2>&1 || need+=(python3-pandas)
    /usr/bin/python3 -c 'import numpy' >/dev/null 2>&1 || need+=(python3-numpy)
    /usr/bin/python3 -c 'import pytest' >/dev/null 2>&1 || need+=(python3-pytest)
    ;;
esac
# pairmerge-mpi and pairsift-mpi (-DPAIRMINING_MPI=ON) are built against MPICH.
case " $* " in
  *" -DPAIRMINING_MPI=ON "*)
    command -v mpiexec.mpich >/dev/null 2>&1 || need+=(mpich)
    command -v mpicxx.mpich >/dev/null 2>&1 || need+=(libmpich-dev)
    ;;
esac
"$(dirname "$0")/install_packages.sh" ${need[@]+"${need[@]}"}

root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build_dir" -j "$("$root/tools/cpu_count.sh")"
