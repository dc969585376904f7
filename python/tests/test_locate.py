"""bizcard.locate: its result objects, the sizes it refuses without reading, its options, and
the cards it finds in drawn scenes whose corners are known (tests marked needs_locator)."""

import json
import tracemalloc

import numpy as np
import pytest

import bizcard
from conftest import LOCATE_SCENES, desk

S = bizcard.Status

# Located corners lie within this many pixels of the drawn ones ...
CORNER_TOLERANCE = 1.5
# ... and a side hidden beyond the frame's edge, placed by the common proportion, this near.
HIDDEN_CORNER_TOLERANCE = 10.0
# Side lengths, against the drawn card's.
SIDE_TOLERANCE = 2.0


def side_lengths(corners):
    c = np.asarray(corners)
    return [float(np.hypot(*(c[(i + 1) % 4] - c[i]))) for i in range(4)]


def in_documented_order(corners):
    """Rolled so that the corner nearest the frame's top-left comes first."""
    c = np.asarray(corners)
    return np.roll(c, -int(np.argmin((c ** 2).sum(axis=1))), axis=0)


def clockwise_as_seen(corners):
    # With y pointing down, a positive shoelace sum runs clockwise on the screen.
    x, y = np.asarray(corners).T
    return float(np.dot(x, np.roll(y, -1)) - np.dot(np.roll(x, -1), y)) > 0


def test_a_desk_without_a_card():
    r = bizcard.locate(desk(np.random.default_rng(8), 480, 640))
    assert (r.answer, r.status, r.cards, r.card_count) == (False, S.JUDGED, (), 0)
    assert isinstance(r.miss, bizcard.Miss) and r.miss is not bizcard.Miss.NONE
    assert isinstance(r.best_score, float) and 0 <= r.best_score < bizcard.LOCATE_MIN_SCORE
    assert isinstance(r.scale, int) and r.scale >= 1
    assert isinstance(r.candidates, int) and r.candidates >= 0
    assert (r.dumps_written, r.dumps_failed, r.dump_failure) == (0, 0, bizcard.DumpFailure.OK)
    assert "\n" not in repr(r) and repr(r).startswith("LocateResult(answer=False, status=JUDGED")
    data = r.to_dict()
    assert json.loads(json.dumps(data)) == data
    assert data["miss"] == r.miss.name and data["cards"] == []


# (shape, status): the locator's own sizes, not the scan band's; zeros are calloc'd, so a
# refused frame's pages are never touched.
SIZES = [
    ((63, 640), S.FRAME_TOO_SMALL),
    ((640, 63), S.FRAME_TOO_SMALL),
    ((0, 0), S.FRAME_TOO_SMALL),
    ((0, 300000), S.FRAME_TOO_SMALL),  # too small is told before too large
    ((64, 262146), S.FRAME_TOO_LARGE),
    ((65537, 64), S.FRAME_TOO_LARGE),
    ((16385, 16384), S.FRAME_TOO_LARGE),  # each side within its cap, 2**28 pixels exceeded
    ((64, 64), S.JUDGED),
    ((480, 640), S.JUDGED),  # far shorter than the scan band, which presence needs
    ((65536, 64), S.JUDGED),
    ((64, 262145), S.JUDGED),
]


@pytest.mark.parametrize("shape,status", SIZES, ids=[f"{h}x{w}" for (h, w), _ in SIZES])
def test_the_locators_sizes(shape, status):
    r = bizcard.locate(np.zeros(shape, np.uint8))
    assert r.status is status
    if status is S.JUDGED:
        assert r.answer is False and r.scale >= 1
    else:
        assert r.answer is None
        assert (r.cards, r.card_count, r.best_score, r.miss, r.scale, r.candidates) == (
            (), 0, 0.0, bizcard.Miss.NONE, 0, 0)
    assert status.text


# (shape, copied): a layout the library cannot address is copied exactly when the locator
# reads frames of its size, on either side of each cap.
COPIES = [
    ((64, 262145), True),
    ((64, 262146), False),
    ((65536, 64), True),
    ((65537, 64), False),
    ((63, 262145), False),
    ((16385, 16384), False),
]


@pytest.mark.parametrize("shape,copied", COPIES, ids=[f"{h}x{w}" for (h, w), _ in COPIES])
def test_copies_are_made_for_the_sizes_the_locator_reads(shape, copied):
    # numpy reports its buffers to tracemalloc; the library's working memory is not traced.
    frame = np.zeros(shape, np.uint8, order="F")
    tracemalloc.start()
    try:
        bizcard.locate(frame)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert (peak >= frame.nbytes) is copied, peak


def test_bizcard_presence_sizes_do_not_apply():
    # 480 rows is too short for the scan band, and no concern of the locator's.
    frame = np.zeros((480, 640), np.uint8)
    assert bizcard.presence(frame).status is S.TOO_SHORT
    assert bizcard.locate(frame).status is S.JUDGED


BAD_OPTIONS = [
    ({"min_area_share": 0.0}, ValueError, "0 < min_area_share"),
    ({"min_area_share": 0.7}, ValueError, "min_area_share <= max_area_share"),
    ({"max_area_share": 1.5}, ValueError, "max_area_share <= 1"),
    ({"min_proportion": 0.9}, ValueError, "1 <= min_proportion"),
    ({"min_proportion": 2.0}, ValueError, "min_proportion <= max_proportion"),
    ({"min_score": -0.1}, ValueError, "0 <= min_score"),
    ({"min_score": 1.01}, ValueError, "min_score <= 1"),
    ({"min_score": float("nan")}, ValueError, "min_score=nan"),
    ({"max_proportion": float("nan")}, ValueError, "max_proportion=nan"),
    ({"max_area_share": float("inf")}, ValueError, "max_area_share=inf"),
    ({"min_score": "0.5"}, TypeError, "min_score must be a real number, got str"),
    ({"min_score": None}, TypeError, "got NoneType"),
    ({"min_proportion": True}, TypeError, "got bool"),
]


@pytest.mark.parametrize("options,error,words", BAD_OPTIONS,
                         ids=[str(o) for o, _, _ in BAD_OPTIONS])
def test_bad_options_are_refused_with_what_was_wrong(options, error, words):
    with pytest.raises(error) as caught:
        bizcard.locate(np.zeros((480, 640), np.uint8), **options)
    assert words in str(caught.value)


def test_options_of_numpy_types_and_integers_are_taken():
    frame = np.zeros((480, 640), np.uint8)
    r = bizcard.locate(frame, min_area_share=np.float32(0.25), max_area_share=1,
                       min_proportion=np.int64(1), max_proportion=3, min_score=np.float64(0))
    assert r.status is S.JUDGED


def test_options_are_keywords():
    with pytest.raises(TypeError):
        bizcard.locate(np.zeros((480, 640), np.uint8), 0.02)


def test_bad_dump_directories(tmp_path):
    frame = np.zeros((480, 640), np.uint8)
    with pytest.raises(FileNotFoundError):
        bizcard.locate(frame, dumps=tmp_path / "missing")
    with pytest.raises(ValueError):
        bizcard.locate(frame, dumps="")


def test_a_card_built_by_hand():
    corners = [(1.5, 2.0), (11.5, 2.0), (11.5, 7.0), (1.5, 7.0)]
    card = bizcard.Card(corners, 0.75, 10.0, 5.0, 0, 1)
    assert card.corners.shape == (4, 2) and card.corners.dtype == np.float64
    with pytest.raises(ValueError):
        card.corners[0, 0] = 3.0  # read-only: a result is not changed by its reader
    assert (card.cut, card.covered, card.proportion) == (False, True, 2.0)
    assert card == bizcard.Card(np.array(corners), 0.75, 10, 5, False, True)
    assert card != bizcard.Card(corners, 0.76, 10.0, 5.0, False, True)
    assert card.to_dict()["corners"] == [list(c) for c in corners]
    assert repr(card) == ("Card(score=0.750, long_side=10.0, short_side=5.0, covered=True, "
                          "corners=[(1.50, 2.00), (11.50, 2.00), (11.50, 7.00), (1.50, 7.00)])")
    with pytest.raises(ValueError, match="4 points"):
        bizcard.Card(corners[:3], 0.5, 1, 1, False, False)


# ---- real detections ----

DRAWN = sorted(LOCATE_SCENES)


@pytest.mark.needs_locator
@pytest.mark.parametrize("name", DRAWN)
def test_the_drawn_cards_are_found(name):
    frame, drawn = LOCATE_SCENES[name]
    r = bizcard.locate(frame)
    assert (r.status, r.answer, r.miss) == (S.JUDGED, True, bizcard.Miss.NONE)
    assert r.card_count == len(r.cards) == len(drawn)
    scores = [c.score for c in r.cards]
    assert scores == sorted(scores, reverse=True) and r.best_score == scores[0]
    height, width = frame.shape
    for want in drawn:
        want = in_documented_order(want)
        # The located card nearest the drawn one is the one meant.
        got = min(r.cards, key=lambda c: np.abs(c.corners - want).max())
        assert isinstance(got, bizcard.Card)
        assert got.corners.shape == (4, 2) and not got.corners.flags.writeable
        assert bizcard.LOCATE_MIN_SCORE <= got.score <= 1
        assert clockwise_as_seen(got.corners)
        assert np.argmin((got.corners ** 2).sum(axis=1)) == 0
        visible = ((want >= 0) & (want <= [width, height])).all(axis=1)
        error = np.hypot(*(got.corners - want).T)
        assert (error[visible] <= CORNER_TOLERANCE).all(), (got.corners, want)
        assert (error[~visible] <= HIDDEN_CORNER_TOLERANCE).all(), (got.corners, want)
        assert got.cut is (not visible.all())
        assert got.covered is False
        if visible.all():
            sides = side_lengths(want)
            long_side = max(sides[0] + sides[2], sides[1] + sides[3]) / 2
            short_side = min(sides[0] + sides[2], sides[1] + sides[3]) / 2
            assert got.long_side == pytest.approx(long_side, abs=SIDE_TOLERANCE)
            assert got.short_side == pytest.approx(short_side, abs=SIDE_TOLERANCE)


@pytest.mark.needs_locator
def test_the_sample_card_is_found_and_the_bare_desk_is_not(samples):
    assert bizcard.locate(samples["card"]).answer is True
    assert bizcard.locate(samples["desk"]).answer is False


# Options that turn the one drawn card away, and why the best candidate is then no card.
TURNED_AWAY = [
    ("min_score", lambda card, share: {"min_score": min(1.0, card.score + 1e-9)},
     bizcard.Miss.LOW_SCORE),
    # The other bounds keep the outlines that lines of type make inside it from being cards.
    ("max_area_share", lambda card, share: {"min_area_share": share * 0.7,
                                            "max_area_share": share * 0.8,
                                            "min_proportion": card.proportion - 0.03,
                                            "max_proportion": card.proportion + 0.03},
     bizcard.Miss.TOO_LARGE),
    ("min_area_share", lambda card, share: {"min_area_share": min(1.0, share * 2),
                                            "max_area_share": 1.0},
     bizcard.Miss.TOO_SMALL),
    # Well past the card's: the lines of type make outlines of other proportions inside it.
    ("min_proportion", lambda card, share: {"min_proportion": card.proportion + 0.4,
                                            "max_proportion": card.proportion + 0.8},
     bizcard.Miss.WRONG_PROPORTION),
    ("max_proportion", lambda card, share: {"min_proportion": 1.0,
                                            "max_proportion": card.proportion - 0.1,
                                            "min_area_share": share * 0.7},
     bizcard.Miss.WRONG_PROPORTION),
]


@pytest.mark.needs_locator
@pytest.mark.parametrize("name,options,miss", TURNED_AWAY, ids=[t[0] for t in TURNED_AWAY])
def test_options_reach_the_locator(name, options, miss):
    frame, _ = LOCATE_SCENES["tilted card 640x480"]
    found = bizcard.locate(frame)
    (card,) = found.cards
    share = card.long_side * card.short_side / frame.size
    r = bizcard.locate(frame, **options(card, share))
    assert (r.status, r.answer, r.cards, r.miss) == (S.JUDGED, False, (), miss)
    if miss is bizcard.Miss.LOW_SCORE:
        assert r.best_score == card.score
