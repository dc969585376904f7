"""Builds the bizcard extension with the analysis library compiled into it.

The library's sources are not listed here: they are read from the top-level CMakeLists.txt,
from the object libraries that make up BIZCARD_ANALYSIS_SOURCES there, so that the extension
always holds exactly what libbizcard_analysis holds. They are compiled with
BIZCARD_ANALYSIS_STATIC and hidden visibility, so the extension exports nothing but its
module init and needs no bizcard library at run time.

Build from the checkout (the sources live beside this folder, in ../src):

    /usr/bin/python3 -m venv --system-site-packages .venv
    .venv/bin/python -m pip install --no-build-isolation --no-index ./python
"""

import os
import platform
import re
import sys

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CMAKE_LISTS = os.path.join(ROOT, "CMakeLists.txt")


def read_cmake_lists():
    try:
        with open(CMAKE_LISTS, encoding="utf-8") as f:
            return f.read()
    except OSError as e:
        sys.exit(f"bizcard: {CMAKE_LISTS} not found ({e.strerror}); the package builds only "
                 "from a checkout of the whole project")


def analysis_sources(cmake):
    """The library's sources, absolute, in CMake's order."""
    found = re.search(r"set\(\s*BIZCARD_ANALYSIS_SOURCES\s+([^)]*)\)", cmake)
    if not found:
        sys.exit("bizcard: CMakeLists.txt has no set(BIZCARD_ANALYSIS_SOURCES ...); "
                 "update python/setup.py to where the analysis library's sources are listed")
    libraries = re.findall(r"\$<TARGET_OBJECTS:([A-Za-z0-9_]+)>", found.group(1))
    sources = []
    for library in libraries:
        # add_library(NAME OBJECT ...), or bizcard_analysis_objects(NAME ...), which adds one.
        block = re.search(r"add_library\(\s*" + re.escape(library) + r"\s+OBJECT\s+([^)]*)\)",
                          cmake) or re.search(
            r"bizcard_analysis_objects\(\s*" + re.escape(library) + r"\s+([^)]*)\)", cmake)
        if not block:
            sys.exit(f"bizcard: CMakeLists.txt has no add_library({library} OBJECT ...) or "
                     f"bizcard_analysis_objects({library} ...)")
        for word in block.group(1).split():
            if word.startswith("#"):
                continue
            if not word.endswith((".cpp", ".c")):
                sys.exit(f"bizcard: cannot read '{word}' in {library}'s sources")
            path = os.path.join(ROOT, word)
            if not os.path.isfile(path):
                sys.exit(f"bizcard: {word}, listed in CMakeLists.txt, is missing")
            sources.append(path)
    if not sources:
        sys.exit("bizcard: no analysis sources found in CMakeLists.txt")
    return sources


def project_version(cmake):
    found = re.search(r"project\(\s*bizcard\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", cmake)
    if not found:
        sys.exit("bizcard: no project(bizcard VERSION x.y.z) in CMakeLists.txt")
    return found.group(1)


# No fused multiply-adds anywhere, and SSE2 arithmetic on 32-bit x86 rather than the x87's
# wider registers, as the CMake build compiles the locator: its corners must come out bit for
# bit as the C library's on every processor.
COMPILE_FLAGS = ["-O3", "-fvisibility-inlines-hidden", "-ffp-contract=off"]
if platform.machine().lower() in ("i386", "i486", "i586", "i686", "x86"):
    COMPILE_FLAGS += ["-msse2", "-mfpmath=sse"]

cmake = read_cmake_lists()
version = project_version(cmake)

# Absolute paths keep the objects inside setuptools' build folder (a "../src" path would
# climb out of it).
extension = Pybind11Extension(
    "bizcard._core",
    [os.path.join(HERE, "src", "core_module.cpp")] + analysis_sources(cmake),
    # src/ too, as CMake gives the object libraries that include the library's own headers.
    include_dirs=[os.path.join(ROOT, "include"), os.path.join(ROOT, "src")],
    define_macros=[
        ("BIZCARD_ANALYSIS_STATIC", None),
        ("BIZCARD_STATIC", None),
        ("BIZCARD_VERSION_STRING", f'"{version}"'),
    ],
    extra_compile_args=COMPILE_FLAGS,
    cxx_std=20,
)

# One compiler process per core (BIZCARD_BUILD_JOBS to choose); the library has about two
# dozen files.
ParallelCompile("BIZCARD_BUILD_JOBS").install()

setup(
    name="bizcard",
    version=version,
    description="Business-card presence, change, stillness and location on numpy frames",
    license="Zlib",
    python_requires=">=3.9",
    install_requires=["numpy"],
    packages=["bizcard"],
    package_data={"bizcard": ["py.typed", "*.pyi"]},
    ext_modules=[extension],
    cmdclass={"build_ext": build_ext},
    zip_safe=False,
)
