"""Fixtures: the sample frames, generated frames, and the C libraries of a CMake build.

BIZCARD_LIB_DIR names a CMake build folder holding libbizcard.so and
libbizcard_analysis.so (scripts/stages/45-python.sh builds one); the tests that compare with
the C libraries are skipped without it.

Tests marked needs_locator ask the card locator for real detections in drawn scenes (select
them with -m needs_locator, or leave them out with -m "not needs_locator"); tests marked
needs_motion ask the motion measure and the capture trigger for real answers in drawn pairs
and sequences.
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


# ---- drawn cards for the locator: outlines whose corners are known to a fraction of a pixel ----

# Sub-pixel samples a side when a shape is painted: its edges are shaded by coverage.
PAINT_SAMPLES = 4


def paint_quad(frame, corners, value):
    """Paints the convex quadrilateral `corners` ((x, y), clockwise as seen, frame pixel
    coordinates: pixel (r, c) covers [c, c + 1] x [r, r + 1]) into `frame` in `value`,
    each pixel blended by the share of it the shape covers."""
    c = np.asarray(corners, float)
    height, width = frame.shape
    left, top = np.floor(c.min(axis=0)).astype(int)
    right, bottom = np.ceil(c.max(axis=0)).astype(int)
    left, top = max(left, 0), max(top, 0)
    right, bottom = min(right, width), min(bottom, height)
    if left >= right or top >= bottom:
        return frame
    offsets = (np.arange(PAINT_SAMPLES) + 0.5) / PAINT_SAMPLES
    xs = (np.arange(left, right)[:, None] + offsets).ravel()
    ys = (np.arange(top, bottom)[:, None] + offsets).ravel()
    x, y = np.meshgrid(xs, ys)
    inside = np.ones(x.shape, bool)
    for i in range(4):
        (x0, y0), (x1, y1) = c[i], c[(i + 1) % 4]
        # Clockwise as seen (y down): the inside is to the right of every side.
        inside &= (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0) >= 0
    cover = inside.reshape(bottom - top, PAINT_SAMPLES, right - left, PAINT_SAMPLES).mean(
        axis=(1, 3))
    region = frame[top:bottom, left:right].astype(float)
    frame[top:bottom, left:right] = np.rint(region * (1 - cover) + value * cover).astype(np.uint8)
    return frame


def _inside(corners, u, v):
    """The point at (u, v) of the unit square mapped bilinearly onto the quadrilateral."""
    c = np.asarray(corners, float)
    return (c[0] * (1 - u) * (1 - v) + c[1] * u * (1 - v) + c[2] * u * v + c[3] * (1 - u) * v)


def draw_card(frame, corners, paper=228, ink=35):
    """A card of bright paper with a few lines of dark type, corners clockwise as seen."""
    paint_quad(frame, corners, paper)
    for line, (start, end) in enumerate([(0.1, 0.7), (0.1, 0.55), (0.1, 0.85), (0.1, 0.4)]):
        v0 = 0.15 + 0.18 * line
        v1 = v0 + 0.07
        bar = [_inside(corners, start, v0), _inside(corners, end, v0),
               _inside(corners, end, v1), _inside(corners, start, v1)]
        paint_quad(frame, bar, ink)
    return frame


def rectangle_corners(centre, long_side, proportion, degrees_sin_cos, portrait=False):
    """The corners of a card rotated by the angle whose (sin, cos) is given, clockwise as
    seen from its top-left when unrotated."""
    w, h = long_side, long_side / proportion
    if portrait:
        w, h = h, w
    s, co = degrees_sin_cos
    half = np.array([[-w, -h], [w, -h], [w, h], [-w, h]]) / 2
    rotation = np.array([[co, -s], [s, co]])
    return half @ rotation.T + np.asarray(centre, float)


def _sin_cos(sin):
    return sin, float(np.sqrt(1 - sin * sin))


def locate_scenes():
    """name: (frame, [corners of each card drawn]), each card's corners clockwise as seen."""
    rng = np.random.default_rng(5150)
    scenes = {}

    def scene(name, height, width, cards):
        frame = desk(rng, height, width)
        for corners in cards:
            draw_card(frame, corners)
        scenes[name] = (frame, [np.asarray(c, float) for c in cards])

    # 85.6 x 54 mm: 1.585.
    scene("tilted card 640x480", 480, 640,
          [rectangle_corners((322.3, 236.8), 300.0, 1.585, _sin_cos(0.2))])
    scene("level card 640x480", 480, 640,
          [rectangle_corners((300.5, 250.25), 280.0, 1.585, _sin_cos(0.0))])
    scene("portrait card 480x640", 640, 480,
          [rectangle_corners((240.0, 330.0), 330.0, 1.65, _sin_cos(-0.1), portrait=True)])
    scene("keystone card 1280x720", 720, 1280,
          [[(420.4, 210.7), (880.2, 226.1), (930.6, 520.3), (371.9, 498.8)]])
    scene("two cards 1280x720", 720, 1280,
          [rectangle_corners((330.0, 330.0), 420.0, 1.585, _sin_cos(0.15)),
           rectangle_corners((930.0, 380.0), 380.0, 1.75, _sin_cos(-0.25))])
    # Reaches past the right edge: its right-hand corners lie outside the frame.
    scene("cut card 640x480", 480, 640,
          [rectangle_corners((560.0, 240.0), 330.0, 1.585, _sin_cos(0.05))])
    return scenes


LOCATE_SCENES = locate_scenes()


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "needs_locator: asks the card locator for real detections in drawn scenes")
    config.addinivalue_line(
        "markers", "needs_motion: asks the motion measure and the trigger for real answers")
