"""bizcard.motion: its result object, the sizes it refuses without reading, its options and
area, and (tests marked needs_motion) what it answers for drawn pairs: noise, lighting and a
shaking table are no motion, a card slid a few pixels is."""

import json
import tracemalloc
import zlib

import numpy as np
import pytest

import bizcard
from conftest import desk, draw_card, rectangle_corners

S = bizcard.Status
SHAPE = (480, 640)


def still_pair(seed=11):
    """One desk, twice: the same pixels."""
    frame = desk(np.random.default_rng(seed), *SHAPE)
    return frame, frame.copy()


def test_a_pair_of_the_same_pixels():
    current, previous = still_pair()
    r = bizcard.motion(current, previous)
    assert (r.moved, r.steady, r.status) == (False, True, S.JUDGED)
    assert (r.regions, r.region_count, r.moved_share) == ((), 0, 0.0)
    assert (r.brightness_shift, r.gain) == (0.0, 1.0)
    assert isinstance(r.noise, float) and r.noise >= 0
    assert isinstance(r.scale, int) and r.scale >= 1
    assert (r.dumps_written, r.dumps_failed, r.dump_failure) == (0, 0, bizcard.DumpFailure.OK)
    assert bizcard.motion(current, current) == r  # one buffer as both frames
    assert "\n" not in repr(r) and repr(r).startswith("MotionResult(moved=False, steady=True")
    data = r.to_dict()
    assert json.loads(json.dumps(data)) == data
    assert data["status"] == "JUDGED" and data["regions"] == []


def test_a_rect():
    rect = bizcard.Rect(10, 20, 110, 70)
    assert (rect.width, rect.height, rect.area) == (100, 50, 5000)
    assert rect.to_dict() == {"left": 10, "top": 20, "right": 110, "bottom": 70}
    assert np.array((rect, rect)).shape == (2, 4)


# (shape, status): the locator's sizes.
SIZES = [
    ((63, 640), S.FRAME_TOO_SMALL),
    ((640, 63), S.FRAME_TOO_SMALL),
    ((0, 0), S.FRAME_TOO_SMALL),
    ((64, 262146), S.FRAME_TOO_LARGE),
    ((65537, 64), S.FRAME_TOO_LARGE),
    ((16385, 16384), S.FRAME_TOO_LARGE),
    ((64, 64), S.JUDGED),
    ((64, 262145), S.JUDGED),
]


@pytest.mark.parametrize("shape,status", SIZES, ids=[f"{h}x{w}" for (h, w), _ in SIZES])
def test_the_locators_sizes(shape, status):
    frame = np.zeros(shape, np.uint8)
    r = bizcard.motion(frame, frame)
    assert r.status is status
    if status is S.JUDGED:
        assert (r.moved, r.steady) == (False, True)
    else:
        assert (r.moved, r.steady, r.regions, r.moved_share, r.gain, r.noise, r.scale) == (
            None, None, (), 0.0, 0.0, 0.0, 0)


# (shape, copied): a layout the library cannot address is copied, both frames, exactly when
# the measure reads frames of its size.
COPIES = [((64, 262145), True), ((64, 262146), False), ((63, 262145), False)]


@pytest.mark.parametrize("shape,copied", COPIES, ids=[f"{h}x{w}" for (h, w), _ in COPIES])
def test_copies_are_made_for_the_sizes_the_measure_reads(shape, copied):
    frame = np.zeros(shape, np.uint8, order="F")
    tracemalloc.start()
    try:
        bizcard.motion(frame, frame)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert (peak >= 2 * frame.nbytes) is copied, peak


def test_frames_of_two_shapes_or_of_another_kind_are_refused():
    frame = np.zeros(SHAPE, np.uint8)
    with pytest.raises(ValueError, match=r"same shape, got current \(480, 640\) and previous"):
        bizcard.motion(frame, np.zeros((480, 641), np.uint8))
    with pytest.raises(TypeError, match="uint8"):
        bizcard.motion(frame.astype(np.int16), frame)
    with pytest.raises(ValueError, match="2-D"):
        bizcard.motion(np.zeros((480, 640, 3), np.uint8), frame)


BAD_OPTIONS = [
    ({"noise_factor": 0.0}, ValueError, "noise_factor > 0"),
    ({"noise_factor": float("nan")}, ValueError, "noise_factor=nan"),
    ({"min_region_share": -0.01}, ValueError, "0 <= min_region_share <= 1"),
    ({"min_region_share": 1.01}, ValueError, "min_region_share=1.01"),
    ({"drift_tolerance": -1e-9}, ValueError, "drift_tolerance >= 0"),
    ({"drift_tolerance": float("nan")}, ValueError, "drift_tolerance=nan"),
    ({"noise_factor": "4"}, TypeError, "noise_factor must be a real number, got str"),
    ({"drift_tolerance": True}, TypeError, "got bool"),
    # The area, against a 640 x 480 frame.
    ({"area": (0, 0, 641, 480)}, ValueError, "inside the frame (640 x 480)"),
    ({"area": (-1, 0, 640, 480)}, ValueError, "area (-1, 0, 640, 480) must lie inside"),
    ({"area": (0, 0, 63, 480)}, ValueError, "at least 64 x 64 pixels"),
    ({"area": (300, 0, 200, 480)}, ValueError, "at least 64 x 64"),
    ({"area": (0, 0, 2**40, 480)}, ValueError, "outside every frame"),
    ({"area": (0, 0, 640)}, ValueError, "4 bounds"),
    ({"area": (0, 0, 640.0, 480)}, TypeError, "must be an integer, got float"),
    ({"area": (0, 0, True, 480)}, TypeError, "got bool"),
    ({"area": 5}, TypeError, "area must be (left, top, right, bottom) or None, got int"),
]


@pytest.mark.parametrize("options,error,words", BAD_OPTIONS,
                         ids=[str(o) for o, _, _ in BAD_OPTIONS])
def test_bad_options_are_refused_with_what_was_wrong(options, error, words):
    frame = np.zeros(SHAPE, np.uint8)
    with pytest.raises(error) as caught:
        bizcard.motion(frame, frame, **options)
    assert words in str(caught.value)


@pytest.mark.parametrize("area", [None, (0, 0, 0, 0), (0, 0, 640, 480), (0, 0, 64, 64),
                                  (576, 416, 640, 480), [10, 20, 300, 200],
                                  np.array([1, 2, 65, 66])])
def test_areas_that_fit_are_taken(area):
    frame = np.zeros(SHAPE, np.uint8)
    assert bizcard.motion(frame, frame, area=area).status is S.JUDGED


def test_options_are_keywords_and_take_numpy_numbers():
    frame = np.zeros(SHAPE, np.uint8)
    with pytest.raises(TypeError):
        bizcard.motion(frame, frame, 4.0)
    r = bizcard.motion(frame, frame, noise_factor=np.float32(2.5), min_region_share=1,
                       drift_tolerance=np.int64(0))
    assert r.status is S.JUDGED


def test_bad_dump_directories(tmp_path):
    frame = np.zeros(SHAPE, np.uint8)
    with pytest.raises(FileNotFoundError):
        bizcard.motion(frame, frame, dumps=tmp_path / "missing")
    with pytest.raises(ValueError):
        bizcard.motion(frame, frame, dumps="")
    assert list(tmp_path.iterdir()) == []


# ---- real answers ----

CARD = rectangle_corners((320.0, 240.0), 280.0, 1.585, (0.1, float(np.sqrt(0.99))))
# A card slid this far between the frames moves.
SLID = 10.0


def scene(rng, level=70, card_dx=None, shape=SHAPE):
    """A desk as float, with the card drawn in when card_dx is given."""
    picture = desk(rng, *shape, level=level).astype(np.float64)
    if card_dx is not None:
        draw_card(picture, CARD + [card_dx, 0.0])
    return picture


def shot(picture, rng, sigma=2.0):
    """One frame of the picture, with fresh sensor noise."""
    return np.clip(np.rint(picture + rng.normal(0.0, sigma, picture.shape)), 0, 255).astype(
        np.uint8)


def pair(name):
    rng = np.random.default_rng(zlib.crc32(name.encode()))
    base = scene(rng, card_dx=0.0)
    if name == "noise only":
        return shot(base, rng), shot(base, rng)
    if name == "dark noisy camera":
        dark = scene(rng, level=20, card_dx=0.0) * 0.35
        return shot(dark, rng, sigma=6.0), shot(dark, rng, sigma=6.0)
    if name == "drift of 3 levels":
        return shot(base + 3, rng), shot(base, rng)
    if name == "lamp switched on":
        return shot(base + 25, rng), shot(base, rng)
    if name == "contrast up a fifth":
        mean = base.mean()
        return shot((base - mean) * 1.2 + mean, rng), shot(base, rng)
    if name == "table shaking a pixel":
        wide = scene(rng, card_dx=0.0, shape=(SHAPE[0], SHAPE[1] + 1))
        return shot(wide[:, 1:], rng), shot(wide[:, :-1], rng)
    if name == "card slid":
        background = scene(rng)
        before, after = background.copy(), background.copy()
        draw_card(before, CARD)
        draw_card(after, CARD + [SLID, 0.0])
        return shot(after, rng), shot(before, rng)
    raise KeyError(name)


# (pair, moved, steady, brightness_shift or None to leave it)
ANSWERS = [
    ("noise only", False, True, 0.0),
    ("dark noisy camera", False, True, 0.0),
    ("drift of 3 levels", False, True, 3.0),
    ("lamp switched on", False, False, 25.0),
    ("contrast up a fifth", False, None, None),
    ("table shaking a pixel", False, True, 0.0),
    ("card slid", True, False, None),
]
# Fitted brightness within this many grey levels of the shift made.
SHIFT_TOLERANCE = 1.0


@pytest.mark.needs_motion
@pytest.mark.parametrize("name,moved,steady,shift", ANSWERS, ids=[a[0] for a in ANSWERS])
def test_what_moves_and_what_does_not(name, moved, steady, shift):
    current, previous = pair(name)
    r = bizcard.motion(current, previous)
    assert (r.status, r.moved) == (S.JUDGED, moved)
    if steady is not None:
        assert r.steady is steady
    if shift is not None:
        assert r.brightness_shift == pytest.approx(shift, abs=SHIFT_TOLERANCE)
    assert (r.region_count > 0) is moved and len(r.regions) == r.region_count
    assert (r.moved_share > 0) is moved and 0 <= r.moved_share <= 1


@pytest.mark.needs_motion
def test_the_noise_and_the_gain_are_measured():
    current, previous = pair("noise only")
    # Fresh noise of 2 levels in each frame: their difference has sqrt(2) times that.
    assert bizcard.motion(current, previous).noise == pytest.approx(2.0 * np.sqrt(2), rel=0.3)
    current, previous = pair("contrast up a fifth")
    assert bizcard.motion(current, previous).gain == pytest.approx(1.2, abs=0.05)


@pytest.mark.needs_motion
def test_the_slid_card_is_where_it_moved():
    current, previous = pair("card slid")
    r = bizcard.motion(current, previous)
    regions = np.array(r.regions)
    assert (regions[:, 2:] > regions[:, :2]).all()
    assert len(regions) <= bizcard.MAX_MOTION_REGIONS
    # Every region lies on the card's old or new place, give or take a place's size.
    both = np.vstack([CARD, CARD + [SLID, 0.0]])
    margin = 2 * r.scale
    left, top = both.min(axis=0) - margin
    right, bottom = both.max(axis=0) + margin
    assert (regions[:, 0] >= left).all() and (regions[:, 1] >= top).all()
    assert (regions[:, 2] <= right).all() and (regions[:, 3] <= bottom).all()
    assert r.moved_share * SHAPE[0] * SHAPE[1] <= (right - left) * (bottom - top)


@pytest.mark.needs_motion
def test_options_and_the_area_reach_the_measure():
    current, previous = pair("card slid")
    assert bizcard.motion(current, previous).moved is True
    # The card lies in the middle: a corner of the desk saw nothing move.
    assert bizcard.motion(current, previous, area=(0, 0, 120, 120)).moved is False
    assert bizcard.motion(current, previous, area=(100, 60, 560, 420)).moved is True
    assert bizcard.motion(current, previous, min_region_share=1.0).moved is False
    assert bizcard.motion(current, previous, noise_factor=1e6).moved is False
    lamp = pair("lamp switched on")
    assert bizcard.motion(*lamp).steady is False
    assert bizcard.motion(*lamp, drift_tolerance=40.0).steady is True


@pytest.mark.needs_motion
def test_the_two_bitmaps_are_written(tmp_path):
    current, previous = pair("card slid")
    r = bizcard.motion(current, previous, dumps=tmp_path)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["motion_difference.bmp",
                                                           "motion_moved.bmp"]
    assert (r.dumps_written, r.dumps_failed) == (2, 0)
    assert r.regions == bizcard.motion(current, previous).regions
