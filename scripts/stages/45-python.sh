#!/usr/bin/env bash
# Python stage: builds the bizcard package from this checkout as a user installs it (pip,
# offline, into a virtual environment over Debian's packages), runs its tests against the C
# libraries of a CMake build, draws the samples' clip with the plot example, crops the
# sample card with the crop example and runs the trigger example over a drawn sequence.
#   BIZCARD_PYTHON_BUILD  scratch folder (default build/python): lib/ the CMake build,
#                         venv/ the environment, put_down.png the plot, card_crop.png and
#                         card_before_after.png the crop, placements.y4m the sequence and
#                         trigger_cards/ the cards the trigger was ready for
# Debian's interpreter on purpose: numpy, pybind11, pytest and matplotlib are its packages,
# and a python3 earlier on PATH (pyenv, say) has none of them.
set -euo pipefail
root=${BIZCARD_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${BIZCARD_JOBS:-2}
build=${BIZCARD_PYTHON_BUILD:-$root/build/python}
# Absolute, since the tests run from inside it.
mkdir -p "$build"
build=$(cd "$build" && pwd)
python=/usr/bin/python3

# The exports and the analysis library as shared objects: the oracle of the tests.
cmake -S "$root" -B "$build/lib" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIZCARD_WERROR=ON \
  -DBIZCARD_BUILD_TESTS=OFF -DBIZCARD_BUILD_TOOLS=OFF -DBIZCARD_INSTALL=OFF >/dev/null
cmake --build "$build/lib" -j "$jobs" --target bizcard bizcard_analysis

rm -rf "$build/venv"
"$python" -m venv --system-site-packages "$build/venv"
BIZCARD_BUILD_JOBS="$jobs" "$build/venv/bin/python" -m pip install --no-build-isolation \
  --no-index --quiet "$root/python"

# From outside python/, so that the installed package is imported, not the source folder.
cd "$build"
"$build/venv/bin/python" -c "import bizcard, numpy; \
print(bizcard.presence(numpy.zeros((960, 640), numpy.uint8)))"
BIZCARD_LIB_DIR="$build/lib" PYTHONDONTWRITEBYTECODE=1 \
  "$build/venv/bin/python" -m pytest -q -p no:cacheprovider "$root/python/tests"
"$build/venv/bin/python" "$root/python/examples/plot_figures.py" "$root/samples/put_down.y4m" \
  -o "$build/put_down.png" >/dev/null
echo "plot of the samples' clip: $build/put_down.png"
"$build/venv/bin/python" "$root/python/examples/crop_card.py" "$root/samples/card.png" \
  -o "$build/card_crop.png" --before-after "$build/card_before_after.png" >/dev/null
echo "crop of the sample card: $build/card_crop.png, beside the frame: $build/card_before_after.png"
# Two cards laid down in turn: the trigger is ready once for each, and each is saved.
"$build/venv/bin/python" "$root/python/tests/sequences.py" "$build/placements.y4m"
rm -rf "$build/trigger_cards"
"$build/venv/bin/python" "$root/python/examples/trigger_capture.py" "$build/placements.y4m" \
  -o "$build/trigger_cards" >/dev/null
echo "cards the trigger was ready for in the drawn sequence: $build/trigger_cards"
