"""Frames of every layout numpy makes give what the same pixels packed give; rows the library
can address are read in place; wrong arrays are refused with a message that says why."""

import numpy as np
import pytest

import bizcard
from bizcard import _core


def _embedded(frame, rows_before, rows_after, columns_after):
    """`frame` inside a larger buffer, as a camera's padded or cropped frame would be."""
    h, w = frame.shape
    big = np.full((rows_before + h + rows_after, w + columns_after), 17, np.uint8)
    big[rows_before:rows_before + h, :w] = frame
    return big


def _interleaved(frame):
    """Every other byte of a row: the luma of a YUYV frame."""
    h, w = frame.shape
    yuyv = np.full((h, w, 2), 128, np.uint8)
    yuyv[:, :, 0] = frame
    return yuyv


# (name, make the view from the card frame, in place?)
VIEWS = [
    ("packed", lambda f: f, True),
    ("crop of taller frame", lambda f: _embedded(f, 100, 140, 0)[100:1060, :], True),
    ("padded rows", lambda f: _embedded(f, 0, 0, 64)[:, :640], True),
    ("sub-rectangle", lambda f: _embedded(f, 30, 30, 30)[30:990, :640], True),
    ("every other row", lambda f: np.repeat(f, 2, axis=0)[::2], True),
    ("every other column", lambda f: np.repeat(f, 2, axis=1)[:, ::2], True),
    ("YUYV luma", lambda f: _interleaved(f)[:, :, 0], True),
    ("rows bottom-up", lambda f: np.ascontiguousarray(f[::-1])[::-1], True),
    ("rows bottom-up, every third column",
     lambda f: np.ascontiguousarray(np.repeat(f, 3, axis=1)[::-1])[::-1, ::3], True),
    ("columns reversed", lambda f: np.ascontiguousarray(f[:, ::-1])[:, ::-1], False),
    ("Fortran order", np.asfortranarray, False),
    ("crop of a Fortran-order frame",
     lambda f: np.asfortranarray(_embedded(f, 30, 30, 30))[30:990, :640], False),
    ("read-only", lambda f: np.frombuffer(f.tobytes(), np.uint8).reshape(f.shape), True),
]


@pytest.mark.parametrize("name,make,in_place", VIEWS, ids=[v[0] for v in VIEWS])
def test_every_layout_gives_the_packed_answers(samples, name, make, in_place):
    card, moved = samples["card"], samples["card_moved"]
    view, moved_view = make(card), make(moved)
    assert np.array_equal(view, card) and np.array_equal(moved_view, moved)
    layout = _core.frame_layout(view)
    assert layout["in_place"] is in_place
    if in_place:
        assert layout["stride"] == view.strides[0]
        assert layout["step"] == view.strides[1]
    assert bizcard.presence(view).to_dict() == bizcard.presence(card).to_dict()
    assert bizcard.locate(view) == bizcard.locate(card)
    for kind in ("change", "still"):
        want = getattr(bizcard, kind)(moved, card).to_dict()
        assert getattr(bizcard, kind)(moved_view, view).to_dict() == want
        assert getattr(bizcard, kind)(moved, view).to_dict() == want
        assert getattr(bizcard, kind)(moved_view, card).to_dict() == want
    assert bizcard.motion(moved_view, view) == bizcard.motion(moved, card)
    assert bizcard.motion(moved, view) == bizcard.motion(moved_view, card)
    # And a trigger fed frames of the layout.
    packed, viewed = bizcard.Trigger(), bizcard.Trigger()
    for i, (f, v) in enumerate([(card, view), (card, view), (moved, moved_view)]):
        assert viewed.feed(v, 100 * i) == packed.feed(f, 100 * i)


def test_in_place_means_the_callers_pixels(samples):
    # Flipping the rows of the caller's own buffer flips what a bottom-up view shows.
    buffer = np.ascontiguousarray(samples["card"][::-1])
    view = buffer[::-1]
    before = bizcard.presence(view)
    buffer[:] = 0
    after = bizcard.presence(view)
    assert before.answer is True and after.answer is False


def test_a_frame_compared_with_itself(samples):
    card = samples["card"]
    for kind in ("change", "still"):
        r = getattr(bizcard, kind)(card, card)
        assert r.changed == 0 and r.status is bizcard.Status.JUDGED
    assert bizcard.still(card, card[:, :]).answer is True


def test_broadcast_frames_are_copied_once():
    row = np.arange(640, dtype=np.uint8)
    frame = np.broadcast_to(row, (960, 640))
    assert _core.frame_layout(frame)["in_place"] is False
    assert bizcard.presence(frame).to_dict() == bizcard.presence(frame.copy()).to_dict()


def test_axes_of_one_element_take_any_stride():
    column = np.arange(960, dtype=np.uint8).reshape(960, 1)
    wide = np.repeat(column, 5, axis=1)[:, 2:3]  # stride 5 across one column
    layout = _core.frame_layout(wide)
    assert layout["in_place"] and layout["step"] == 1
    assert bizcard.presence(wide).status is bizcard.Status.TOO_NARROW


WRONG_FRAMES = [
    ("a list", [[0] * 640] * 960, TypeError, ["numpy.ndarray", "list"]),
    ("float64", np.zeros((960, 640)), TypeError, ["uint8", "float64"]),
    ("int8", np.zeros((960, 640), np.int8), TypeError, ["uint8", "int8"]),
    ("uint16", np.zeros((960, 640), np.uint16), TypeError, ["uint8", "uint16"]),
    ("bool", np.zeros((960, 640), bool), TypeError, ["uint8", "bool"]),
    ("colour", np.zeros((960, 640, 3), np.uint8), ValueError,
     ["2-D", "(960, 640, 3)", "grey"]),
    ("one row", np.zeros(640, np.uint8), ValueError, ["2-D", "(640,)"]),
    ("a scalar", np.uint8(3), TypeError, ["numpy.ndarray"]),
    ("None", None, TypeError, ["numpy.ndarray", "NoneType"]),
]


@pytest.mark.parametrize("name,frame,error,words", WRONG_FRAMES, ids=[w[0] for w in WRONG_FRAMES])
def test_wrong_frames_are_refused_with_what_was_expected(name, frame, error, words):
    good = np.zeros((960, 640), np.uint8)
    calls = [
        ("frame", lambda: bizcard.presence(frame)),
        ("frame", lambda: bizcard.locate(frame)),
        ("current", lambda: bizcard.change(frame, good)),
        ("previous", lambda: bizcard.still(good, frame)),
        ("previous", lambda: bizcard.motion(good, frame)),
        ("frame", lambda: bizcard.Trigger().feed(frame, 0)),
    ]
    for argument, call in calls:
        with pytest.raises(error) as caught:
            call()
        message = str(caught.value)
        assert message.startswith(argument + " ")
        for word in words:
            assert word in message


@pytest.mark.parametrize("kind", ["change", "still"])
def test_frames_of_different_shapes_are_refused(kind):
    with pytest.raises(ValueError) as caught:
        getattr(bizcard, kind)(np.zeros((960, 640), np.uint8), np.zeros((940, 320), np.uint8))
    assert "same shape" in str(caught.value)
    assert "(960, 640)" in str(caught.value) and "(940, 320)" in str(caught.value)


def test_bad_dump_directories(tmp_path, samples):
    card = samples["card"]
    with pytest.raises(FileNotFoundError):
        bizcard.presence(card, dumps=tmp_path / "missing")
    with pytest.raises(ValueError):
        bizcard.presence(card, dumps="")
    with pytest.raises(ValueError):
        bizcard.change(card, card, dumps="a\0b")
    with pytest.raises(TypeError):
        bizcard.still(card, card, dumps=3)
