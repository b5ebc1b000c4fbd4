"""Builds the Python package pairmining: the C++ extension over the sources the programs are
built from (every source of engine/, pairmerge/ and pairsift/ but the two entry points), with
pybind11 and setuptools as installed (python3 -m pip install --no-build-isolation .)."""

import re
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension
from setuptools import setup

ROOT = Path(__file__).resolve().parent
VERSION = re.search(r"project\(pairmining VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text()).group(1)

sources = ["python/pairmining_ext.cpp"]
for folder in ("engine", "pairmerge", "pairsift"):
    sources += sorted(str(p.relative_to(ROOT)) for p in (ROOT / folder).glob("*.cpp")
                      if p.name != "main.cpp")

# The sources compile side by side (NPY_NUM_BUILD_JOBS sets how many; all cores by default).
ParallelCompile("NPY_NUM_BUILD_JOBS").install()

setup(
    name="pairmining",
    version=VERSION,
    description="Mutual-information searches of pairmerge and pairsift from pandas",
    packages=["pairmining"],
    package_dir={"": "python"},
    ext_modules=[
        Pybind11Extension(
            "pairmining._pairmining",
            sources,
            include_dirs=[str(ROOT)],
            define_macros=[("PAIRMINING_VERSION", f'"{VERSION}"')],
            cxx_std=20,
        )
    ],
    install_requires=["numpy", "pandas"],
    python_requires=">=3.9",
    # The intermediate files go to a folder of their own, apart from the CMake build folders.
    options={"build": {"build_base": "build-python"}},
    zip_safe=False,
)
