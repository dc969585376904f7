"""Fixtures: the sample frames, generated frames, and the C libraries of a CMake build.

BIZCARD_LIB_DIR names a CMake build folder holding libbizcard.so and
libbizcard_analysis.so (scripts/stages/45-python.sh builds one); the tests that compare with
the C libraries are skipped without it.
"""

import os
import pathlib

import numpy as np
import pytest
from PIL import Image

ROOT = pathlib.Path(__file__).resolve().parents[2]

try:
    import bizcard.y4m
except ImportError as e:
    raise pytest.UsageError(
        f"cannot import the installed bizcard ({e}); install it first, and run pytest from "
        "outside python/ (or with python -P) so that the source folder does not hide it"
    ) from e
from c_library import CLibraries

SAMPLES = ROOT / "samples"
CLIP = SAMPLES / "put_down.y4m"


def load_grey(path):
    return np.asarray(Image.open(path).convert("L"))


@pytest.fixture(scope="session")
def clib():
    directory = os.environ.get("BIZCARD_LIB_DIR")
    if not directory:
        pytest.skip("BIZCARD_LIB_DIR is not set (a CMake build folder with libbizcard.so)")
    return CLibraries(directory)


@pytest.fixture(scope="session")
def samples():
    return {p.stem: load_grey(p) for p in sorted(SAMPLES.glob("*.png"))}


@pytest.fixture(scope="session")
def clip():
    return list(bizcard.y4m.read_frames(CLIP))


# ---- generated frames: a desk with sensor noise, cards of printed paper on it ----


def desk(rng, height, width, level=70, grain=6):
    """A dark desk: a smooth grain along the rows plus sensor noise."""
    rows = np.cumsum(rng.normal(0, 1.0, size=(height, 1)), axis=0)
    columns = np.sin(np.arange(width) / 7.0)[None, :] * grain
    noise = rng.normal(0, 2.0, size=(height, width))
    return np.clip(level + rows % grain + columns + noise, 0, 255).astype(np.uint8)


def lay_card(frame, rng, top, left, height, width, lines=8):
    """A bright card with lines of dark type on it (blocks of 4 x 4 pixels), drawn into
    `frame`."""
    card = np.full((height, width), 225, np.uint8)
    pitch = max(8, height // (lines + 1))
    for i in range(lines):
        y = (i + 1) * pitch - pitch // 2
        if y + 20 > height:
            break
        x1, x2 = width // 10, width // 10 + int(rng.integers(width // 2, width * 8 // 10))
        glyphs = rng.random((5, (x2 - x1) // 4)) < 0.45
        ink = np.kron(glyphs, np.ones((4, 4), bool))
        card[y:y + ink.shape[0], x1:x1 + ink.shape[1]][ink] = 30
    frame[top:top + height, left:left + width] = card
    return frame


def generated_frames():
    """(name, frame): frames that take the analyses down different paths."""
    rng = np.random.default_rng(20240613)
    frames = []

    def add(name, frame):
        frames.append((name, frame))

    add("card 960x640", lay_card(desk(rng, 960, 640), rng, 300, 150, 300, 360))
    add("two cards 1080x1920",
        lay_card(lay_card(desk(rng, 1080, 1920), rng, 200, 200, 400, 600), rng, 500, 1100,
                 350, 500))
    add("card 941x333 odd size", lay_card(desk(rng, 941, 333), rng, 250, 40, 400, 250))
    add("card in band of 2000x400", lay_card(desk(rng, 2000, 400), rng, 900, 60, 300, 260))
    add("card above band of 2000x400", lay_card(desk(rng, 2000, 400), rng, 100, 60, 300, 260))
    add("empty desk 960x640", desk(rng, 960, 640))
    add("flat grey 940x200", np.full((940, 200), 128, np.uint8))
    add("uniform noise 960x640", rng.integers(0, 256, size=(960, 640), dtype=np.uint8))
    checker = ((np.indices((960, 640)) // 8).sum(axis=0) % 2 * 200 + 20).astype(np.uint8)
    add("checkerboard 960x640", checker)
    stripes = np.where(np.arange(640) % 64 < 32, 40, 210).astype(np.uint8)
    add("stripes 960x640", np.broadcast_to(stripes, (960, 640)).copy())
    add("whole frame bright 960x640", lay_card(desk(rng, 960, 640), rng, 0, 0, 960, 640))
    add("card 960x86", lay_card(desk(rng, 960, 86), rng, 300, 10, 300, 66))
    add("card 960x85", lay_card(desk(rng, 960, 85), rng, 300, 10, 300, 65))
    add("card 960x30", lay_card(desk(rng, 960, 30), rng, 300, 5, 300, 20))
    add("card 960x162", lay_card(desk(rng, 960, 162), rng, 300, 20, 300, 120))
    add("tiny card 960x640", lay_card(desk(rng, 960, 640), rng, 400, 300, 20, 30, lines=1))
    add("tall card 960x640", lay_card(desk(rng, 960, 640), rng, 150, 300, 700, 60))
    return frames


def generated_pairs():
    """(name, current, previous): comparisons that change a lot, a little, or not at all."""
    rng = np.random.default_rng(7)
    pairs = []
    base = lay_card(desk(rng, 960, 640), rng, 300, 150, 300, 360)
    noisy = np.clip(base + rng.normal(0, 1.5, base.shape), 0, 255).astype(np.uint8)
    pairs.append(("card vs itself", base, base))
    pairs.append(("card vs noise added", noisy, base))
    pairs.append(("card moved right", np.roll(base, 24, axis=1), base))
    pairs.append(("card moved down a little", np.roll(base, 3, axis=0), base))
    pairs.append(("card arriving", base, desk(rng, 960, 640)))
    left_only = base.copy()
    left_only[:, :300] = np.roll(base[:, :300], 20, axis=0)
    pairs.append(("left half moved", left_only, base))
    wide = lay_card(desk(rng, 1080, 1920), rng, 300, 700, 400, 600)
    pairs.append(("wide vs shifted", np.roll(wide, 5, axis=1), wide))
    for width in (81, 82, 161, 162):
        a = desk(rng, 940, width)
        pairs.append((f"desks {width} wide", a, np.roll(a, 9, axis=1)))
    return pairs


GENERATED_FRAMES = generated_frames()
GENERATED_PAIRS = generated_pairs()
