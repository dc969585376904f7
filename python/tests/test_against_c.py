"""Every answer, figure and bitmap the package gives equals the C libraries' for the same
pixels: the analysis API's records field by field (the locator's cards bit for bit, the motion
measure's and the trigger's figures too), and the drop-in exports' answers and files."""

import filecmp
import os

import numpy as np
import pytest

import bizcard
from c_library import BAD_RECORD, LOCATE_DEFAULTS
from conftest import GENERATED_FRAMES, GENERATED_PAIRS, CLIP, LOCATE_SCENES
import bizcard.y4m


def sample_frames():
    from conftest import SAMPLES, load_grey

    return [(p.name, load_grey(p)) for p in sorted(SAMPLES.glob("*.png"))]


def clip_frames():
    return [(f"{CLIP.name}#{i}", f) for i, f in enumerate(bizcard.y4m.read_frames(CLIP))]


FRAMES = sample_frames() + clip_frames() + GENERATED_FRAMES


def sample_pairs():
    s = dict(sample_frames())
    pairs = [
        ("card_moved vs card", s["card_moved.png"], s["card.png"]),
        ("card_again vs card", s["card_again.png"], s["card.png"]),
        ("card vs desk", s["card.png"], s["desk.png"]),
    ]
    clip = [f for _, f in clip_frames()]
    pairs += [(f"clip {i} vs {i - 1}", clip[i], clip[i - 1]) for i in range(1, len(clip))]
    return pairs


PAIRS = sample_pairs() + GENERATED_PAIRS

# Fields of the C presence record that the result carries under the same name.
PRESENCE_FIGURES = [
    "histogram_total",
    "contrast_first",
    "contrast_last",
    "contrast_tail",
    "contrast_span",
    "contrast_needed",
    "selected_bin",
    "threshold",
    "component_count",
    "accepted_count",
    "accepted_area",
    "inner_area",
    "dumps_written",
    "dumps_failed",
    "dump_failure",
]
GEOMETRY = ["frame_width", "frame_height", "band_top", "band_rows", "grid_width", "grid_height"]
BOX = ["left", "top", "right", "bottom", "cell_count", "accepted", "screening"]


def expect_presence(result, record, boxes):
    assert result.status == record.status
    assert result.outcome == record.outcome
    assert result.answer == (bool(record.answer) if record.status == bizcard.Status.JUDGED else None)
    for name in PRESENCE_FIGURES:
        assert getattr(result, name) == getattr(record, name), name
    if record.outcome == 0:
        assert result.geometry is None
    else:
        assert [getattr(result.geometry, n) for n in GEOMETRY] == [
            getattr(record.geometry, n) for n in GEOMETRY
        ]
    assert result.turning_points == list(record.turning_points[: record.turning_point_count])
    assert len(result.components) == record.component_count == len(boxes)
    for got, want in zip(result.components, boxes):
        assert [getattr(got, n) for n in BOX] == [getattr(want, n) for n in BOX]
    if record.inner_area:
        assert result.coverage_percent == pytest.approx(
            100 * record.accepted_area / record.inner_area
        )


def expect_compare(result, record):
    assert result.status == record.status
    assert result.outcome == record.outcome
    assert result.answer == (bool(record.answer) if record.status == bizcard.Status.JUDGED else None)
    assert (result.changed, result.compared) == (record.changed, record.compared)
    assert (result.dumps_written, result.dumps_failed, result.dump_failure) == (
        record.dumps_written,
        record.dumps_failed,
        record.dump_failure,
    )
    if record.outcome == 0:
        assert result.geometry is None and result.window is None
    else:
        assert [getattr(result.geometry, n) for n in GEOMETRY] == [
            getattr(record.geometry, n) for n in GEOMETRY
        ]
        assert tuple(result.window) == (
            record.first_row,
            record.last_row,
            record.first_column,
            record.last_column,
        )


@pytest.mark.parametrize("name,frame", FRAMES, ids=[n for n, _ in FRAMES])
def test_presence_equals_the_c_api_and_the_export(clib, name, frame):
    result = bizcard.presence(frame)
    expect_presence(result, *clib.presence(frame))
    assert clib.export_in(frame) == (result.answer is True)


@pytest.mark.parametrize("kind", ["change", "still"])
@pytest.mark.parametrize("name,current,previous", PAIRS, ids=[n for n, _, _ in PAIRS])
def test_comparisons_equal_the_c_api_and_the_exports(clib, kind, name, current, previous):
    result = getattr(bizcard, kind)(current, previous)
    assert result.kind == kind
    expect_compare(result, clib.compare(kind, current, previous))
    assert clib.export_compare(kind, current, previous) == (result.answer is True)


# Refused and unjudgeable frames: no answer, the status the C API gives, and for the ones
# the analysis itself finds, the figures it filled in.
UNJUDGED_PRESENCE = [
    ((937, 640), bizcard.Status.TOO_SHORT, bizcard.PresenceOutcome.NOT_STARTED),
    ((0, 0), bizcard.Status.TOO_SHORT, bizcard.PresenceOutcome.NOT_STARTED),
    ((960, 1), bizcard.Status.TOO_NARROW, bizcard.PresenceOutcome.NOT_STARTED),
    ((960, 0), bizcard.Status.TOO_NARROW, bizcard.PresenceOutcome.NOT_STARTED),
    ((940, 262146), bizcard.Status.TOO_WIDE, bizcard.PresenceOutcome.NOT_STARTED),
    ((960, 85), bizcard.Status.TOO_NARROW, None),
    ((960, 2), bizcard.Status.TOO_NARROW, None),
]


@pytest.mark.parametrize("shape,status,outcome", UNJUDGED_PRESENCE)
def test_unjudged_presence_has_no_answer(clib, shape, status, outcome):
    if outcome is None:  # the analysis runs: give it something to find
        frame = np.random.default_rng(1).integers(0, 256, shape, dtype=np.uint8)
    else:  # calloc'd: the pages of a frame refused before reading are never touched
        frame = np.zeros(shape, np.uint8)
    result = bizcard.presence(frame)
    assert result.answer is None
    assert result.status is status
    if outcome is not None:
        assert result.outcome is outcome
    else:
        assert result.outcome != bizcard.PresenceOutcome.NOT_STARTED
        assert result.geometry.frame_width == shape[1]
    assert status.text  # the library's sentence
    expect_presence(result, *clib.presence(frame))


UNJUDGED_COMPARE = [
    ("change", (937, 640), bizcard.Status.TOO_SHORT, bizcard.CompareOutcome.NOT_STARTED),
    ("still", (960, 1), bizcard.Status.TOO_NARROW, bizcard.CompareOutcome.NOT_STARTED),
    ("still", (940, 262146), bizcard.Status.TOO_WIDE, bizcard.CompareOutcome.NOT_STARTED),
    ("change", (960, 81), bizcard.Status.NOTHING_COMPARED,
     bizcard.CompareOutcome.NOTHING_COMPARED),
    ("still", (960, 161), bizcard.Status.NOTHING_COMPARED,
     bizcard.CompareOutcome.NOTHING_COMPARED),
]


@pytest.mark.parametrize("kind,shape,status,outcome", UNJUDGED_COMPARE)
def test_unjudged_comparison_has_no_answer(clib, kind, shape, status, outcome):
    current = np.zeros(shape, np.uint8)
    previous = np.zeros(shape, np.uint8)
    result = getattr(bizcard, kind)(current, previous)
    assert result.answer is None
    assert (result.status, result.outcome) == (status, outcome)
    expect_compare(result, clib.compare(kind, current, previous))


def listing(directory):
    return sorted(os.listdir(directory))


def same_files(a, b):
    names = listing(a)
    assert names == listing(b)
    match, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
    assert (mismatch, errors) == ([], [])
    return names


DUMP_FRAMES = [
    (n, f)
    for n, f in FRAMES
    if n in ("card.png", "desk.png", "uniform noise 960x640", "card 960x86", "card 960x85")
]


@pytest.mark.parametrize("name,frame", DUMP_FRAMES, ids=[n for n, _ in DUMP_FRAMES])
def test_presence_dumps_equal_the_exports_files(clib, tmp_path, monkeypatch, name, frame):
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    ours.mkdir()
    theirs.mkdir()
    result = bizcard.presence(frame, dumps=ours)
    monkeypatch.chdir(theirs)  # the exports write into the current directory
    clib.export_in(frame)
    names = same_files(ours, theirs)
    assert names and all(n.startswith("trivo_") for n in names)
    assert result.dumps_written == len(names) and result.dumps_failed == 0


@pytest.mark.parametrize("kind", ["change", "still"])
def test_comparison_dumps_equal_the_exports_files(clib, tmp_path, monkeypatch, samples, kind):
    current, previous = samples["card_moved"], samples["card"]
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    ours.mkdir()
    theirs.mkdir()
    # A bottom-up view and a copied layout: the bitmaps depend on the pixels alone.
    bottom_up = np.ascontiguousarray(current[::-1])[::-1]
    assert bottom_up.strides[0] < 0
    result = getattr(bizcard, kind)(bottom_up, np.asfortranarray(previous), dumps=ours)
    monkeypatch.chdir(theirs)
    clib.export_compare(kind, current, previous)
    names = same_files(ours, theirs)
    assert {"cur.bmp", "pre.bmp"} <= set(names)
    assert result.dumps_written == len(names) == 6


def test_no_dumps_by_default(tmp_path, monkeypatch, samples):
    monkeypatch.chdir(tmp_path)
    r = bizcard.presence(samples["card"])
    c = bizcard.change(samples["card_moved"], samples["card"])
    assert listing(tmp_path) == []
    assert r.dumps_written == c.dumps_written == 0


def test_dumps_path_of_any_name(tmp_path, samples):
    folder = tmp_path / "Kamera 2 – Schreibtisch"
    folder.mkdir()
    bizcard.presence(samples["card"], dumps=str(folder))
    assert "trivo_shrink.bmp" in listing(folder)


def test_a_dump_that_cannot_be_written_is_counted_not_raised(tmp_path, samples):
    # A directory where a bitmap should go: the library leaves it and counts a failure.
    (tmp_path / "cur.bmp").mkdir()
    result = bizcard.change(samples["card_moved"], samples["card"], dumps=tmp_path)
    assert result.answer is True
    assert (result.dumps_written, result.dumps_failed) == (5, 1)


def test_the_first_failed_dump_gives_its_reason(tmp_path, samples):
    # A directory where a bitmap should go is never written into; the reason is the same
    # on every system.
    (tmp_path / "trivo_cca.bmp").mkdir()
    (tmp_path / "cur.bmp").mkdir()
    p = bizcard.presence(samples["card"], dumps=tmp_path)
    c = bizcard.still(samples["card_again"], samples["card"], dumps=tmp_path)
    for result in (p, c):
        assert result.dumps_failed == 1
        assert result.dump_failure is bizcard.DumpFailure.REFUSED
        assert result.to_dict()["dump_failure"] == "REFUSED"
    fine = tmp_path / "fine"
    fine.mkdir()
    assert bizcard.presence(samples["card"], dumps=fine).dump_failure is bizcard.DumpFailure.OK


def test_library_version_is_the_c_librarys(clib):
    assert bizcard.library_version() == bizcard.__version__ == clib.version()


# ---- the card locator ----

LOCATE_FRAMES = FRAMES + [(f"drawn {n}", f) for n, (f, _) in sorted(LOCATE_SCENES.items())]
# Defaults (NULL options on the C side), and options loose enough to let weak candidates in.
LOCATE_CHOICES = [
    ("defaults", {}),
    ("loose", {"min_area_share": 0.005, "max_area_share": 0.9, "min_proportion": 1.2,
               "max_proportion": 2.4, "min_score": 0.1}),
]
LOCATE_FIGURES = ["card_count", "best_score", "miss", "scale", "candidates", "dumps_written",
                  "dumps_failed", "dump_failure"]


def expect_locate(result, record, cards):
    assert result.status == record.status
    judged = record.status == bizcard.Status.JUDGED
    assert result.answer == (bool(record.answer) if judged else None)
    for name in LOCATE_FIGURES:
        assert getattr(result, name) == getattr(record, name), name
    assert len(result.cards) == len(cards) == record.card_count
    for got, want in zip(result.cards, cards):
        # Bit for bit: the locator rounds alike in every build.
        assert got.corners.tolist() == [[p.x, p.y] for p in want.corners]
        assert (got.score, got.long_side, got.short_side, got.cut, got.covered) == (
            want.score, want.long_side, want.short_side, bool(want.cut), bool(want.covered))


@pytest.mark.parametrize("choice,options", LOCATE_CHOICES, ids=[c for c, _ in LOCATE_CHOICES])
@pytest.mark.parametrize("name,frame", LOCATE_FRAMES, ids=[n for n, _ in LOCATE_FRAMES])
def test_locate_equals_the_c_api(clib, name, frame, choice, options):
    expect_locate(bizcard.locate(frame, **options), *clib.locate(frame, **options))


def test_the_locators_defaults_are_the_headers():
    assert {
        "min_area_share": bizcard.LOCATE_MIN_AREA_SHARE,
        "max_area_share": bizcard.LOCATE_MAX_AREA_SHARE,
        "min_proportion": bizcard.LOCATE_MIN_PROPORTION,
        "max_proportion": bizcard.LOCATE_MAX_PROPORTION,
        "min_score": bizcard.LOCATE_MIN_SCORE,
    } == LOCATE_DEFAULTS


# Options at and just past the edges of what the library takes: the package refuses exactly
# what the library refuses.
OPTION_EDGES = [
    ({"min_area_share": 0.6}, True),  # equal to max_area_share
    ({"max_area_share": 1.0}, True),
    ({"min_proportion": 1.0}, True),
    ({"min_proportion": 1.9}, True),  # equal to max_proportion
    ({"min_score": 0.0}, True),
    ({"min_score": 1.0}, True),
    ({"min_area_share": 0.0}, False),
    ({"min_area_share": -0.01}, False),
    ({"min_area_share": 0.61}, False),
    ({"max_area_share": 1.0000001}, False),
    ({"min_proportion": 0.999}, False),
    ({"max_proportion": 1.44}, False),
    ({"min_score": -1e-12}, False),
    ({"min_score": 1.0000001}, False),
    ({"min_score": float("nan")}, False),
    ({"min_area_share": float("nan")}, False),
    ({"max_proportion": float("inf")}, True),
]


@pytest.mark.parametrize("options,taken", OPTION_EDGES, ids=[str(o) for o, _ in OPTION_EDGES])
def test_locate_takes_the_options_the_library_takes(clib, options, taken):
    frame = np.zeros((480, 640), np.uint8)
    record, _ = clib.locate(frame, **options)
    assert (record.status != BAD_RECORD) is taken
    if taken:
        expect_locate(bizcard.locate(frame, **options), *clib.locate(frame, **options))
    else:
        with pytest.raises(ValueError):
            bizcard.locate(frame, **options)


def test_locate_dumps_equal_the_c_librarys(clib, tmp_path):
    frame, _ = LOCATE_SCENES["tilted card 640x480"]
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    ours.mkdir()
    theirs.mkdir()
    result = bizcard.locate(frame, dumps=ours)
    record, _ = clib.locate(frame, dumps=theirs)
    names = same_files(ours, theirs)
    assert result.dumps_written == record.dumps_written == len(names)


@pytest.mark.needs_locator
def test_locate_dumps_its_two_bitmaps_and_no_other_analysis(tmp_path):
    frame, _ = LOCATE_SCENES["tilted card 640x480"]
    result = bizcard.locate(frame, dumps=tmp_path)
    assert listing(tmp_path) == ["locate_edges.bmp", "locate_reduced.bmp"]
    assert (result.dumps_written, result.dumps_failed) == (2, 0)
    (tmp_path / "locate_edges.bmp").unlink()
    (tmp_path / "locate_edges.bmp").mkdir()  # never written into
    again = bizcard.locate(frame, dumps=tmp_path)
    assert again.cards == result.cards
    assert (again.dumps_failed, again.dump_failure) == (1, bizcard.DumpFailure.REFUSED)


# ---- the motion measure and the capture trigger ----

# Pairs of the sizes the measure takes, and drawn scenes compared with a desk.
MOTION_PAIRS = PAIRS + [
    (f"drawn {n} vs desk", f, np.clip(f.astype(int) - 40, 0, 255).astype(np.uint8))
    for n, (f, _) in sorted(LOCATE_SCENES.items())[:2]
]
# An area and options that every pair above fits (the narrowest is 81 wide, 940 tall).
MOTION_CHOICES = [
    ("defaults", {}),
    ("chosen", {"area": (8, 8, 80, 460), "noise_factor": 2.5, "min_region_share": 0.01,
                "drift_tolerance": 1.0}),
]
MOTION_FIGURES = ["moved_share", "region_count", "brightness_shift", "gain", "noise", "scale",
                  "dumps_written", "dumps_failed", "dump_failure"]


def expect_motion(result, record, regions):
    assert result.status == record.status
    judged = record.status == bizcard.Status.JUDGED
    assert result.moved == (bool(record.moved) if judged else None)
    assert result.steady == (bool(record.steady) if judged else None)
    for name in MOTION_FIGURES:
        assert getattr(result, name) == getattr(record, name), name
    assert result.regions == tuple(bizcard.Rect(r.left, r.top, r.right, r.bottom)
                                   for r in regions)


@pytest.mark.parametrize("choice,options", MOTION_CHOICES, ids=[c for c, _ in MOTION_CHOICES])
@pytest.mark.parametrize("name,current,previous", MOTION_PAIRS,
                         ids=[n for n, _, _ in MOTION_PAIRS])
def test_motion_equals_the_c_api(clib, name, current, previous, choice, options):
    expect_motion(bizcard.motion(current, previous, **options),
                  *clib.motion(current, previous, **options))


def test_the_motion_defaults_are_the_headers():
    from c_library import MOTION_DEFAULTS

    assert {"noise_factor": bizcard.MOTION_NOISE_FACTOR,
            "min_region_share": bizcard.MOTION_MIN_REGION_SHARE,
            "drift_tolerance": bizcard.MOTION_DRIFT_TOLERANCE} == MOTION_DEFAULTS


def test_motion_dumps_equal_the_c_librarys(clib, tmp_path):
    _, current, previous = MOTION_PAIRS[-1]
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    ours.mkdir()
    theirs.mkdir()
    result = bizcard.motion(current, previous, dumps=ours)
    record, _ = clib.motion(current, previous, dumps=theirs)
    names = same_files(ours, theirs)
    assert result.dumps_written == record.dumps_written == len(names)


def expect_trigger(result, record):
    assert (result.status, result.state, result.restarted) == (
        record.status, record.state, bool(record.restarted))
    assert (result.card_count, result.steady_ms, result.moved_share, result.brightness_shift,
            result.fired) == (record.card_count, record.steady_ms, record.moved_share,
                              record.brightness_shift, record.fired)
    if record.has_card:
        c = record.card
        assert result.card.corners.tolist() == [[p.x, p.y] for p in c.corners]
        assert (result.card.score, result.card.cut, result.card.covered) == (
            c.score, bool(c.cut), bool(c.covered))
    else:
        assert result.card is None


@pytest.mark.parametrize("settle_ms", [None, 0])
def test_the_trigger_equals_the_c_api_over_sizes(clib, settle_ms):
    # The package's trigger takes a larger buffer for the larger frames and starts over on it;
    # the library's, on one buffer for the largest, starts over at every new size: the same.
    from sequences import placement_sequence

    frames = placement_sequence()
    larger = [np.ascontiguousarray(np.kron(f, np.ones((2, 2), np.uint8))) for f in frames[6:10]]
    fed = frames[:10] + larger + frames[10:] + [np.zeros((63, 640), np.uint8)] + larger[:2]
    options = {} if settle_ms is None else {"settle_ms": settle_ms}
    ours = bizcard.Trigger(**options)
    theirs = clib.trigger(*larger[0].shape[::-1], settle_ms=settle_ms)
    for i, frame in enumerate(fed):
        expect_trigger(ours.feed(frame, 40 * i), theirs.feed(frame, 40 * i))
