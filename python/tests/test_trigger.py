"""bizcard.Trigger: its states and results, the frames and times it refuses without changing,
its work buffer over frames of several sizes, its options, its lock, and (tests marked
needs_motion) the moments it fires in a drawn capture sequence; examples/trigger_capture.py
on such a sequence."""

import itertools
import json
import subprocess
import sys
import threading

import numpy as np
import pytest
from PIL import Image

import bizcard
import sequences
from conftest import LOCATE_SCENES, ROOT, desk

S = bizcard.Status
T = bizcard.TriggerState
EXAMPLE = ROOT / "python" / "examples" / "trigger_capture.py"


@pytest.fixture(scope="module")
def sequence():
    return sequences.placement_sequence()


def feed_all(trigger, frames, start_ms=0):
    return [trigger.feed(f, start_ms + i * sequences.PERIOD_MS) for i, f in enumerate(frames)]


def card_scene():
    frame, _ = LOCATE_SCENES["tilted card 640x480"]
    return frame


def test_the_first_frame_is_empty_or_settling_as_the_locator_sees_it():
    bare = desk(np.random.default_rng(4), 480, 640)
    r = bizcard.Trigger().feed(bare, 1000)
    assert (r.state, r.status, r.card, r.card_count, r.restarted, r.fired) == (
        T.EMPTY, S.JUDGED, None, 0, False, 0)
    assert (r.time_ms, r.steady_ms, r.ready) == (1000, 0, False)
    card = card_scene()
    r = bizcard.Trigger().feed(card, -5)  # any clock: times may be negative
    assert (r.state, r.card_count) == (T.SETTLING, 1)
    assert r.card == bizcard.locate(card).cards[0]
    assert "\n" not in repr(r) and repr(r).startswith("TriggerResult(state=SETTLING")
    data = r.to_dict()
    assert json.loads(json.dumps(data)) == data
    assert data["state"] == "SETTLING" and len(data["card"]["corners"]) == 4
    assert T.SETTLING.text and len({s.text for s in T}) == len(T)


def test_a_card_lying_still_fires_once():
    # The same pixels again and again: nothing can have moved.
    card = card_scene()
    trigger = bizcard.Trigger(settle_ms=250)
    states = [r.state for r in feed_all(trigger, [card] * 8)]
    assert states == [T.SETTLING] * 3 + [T.READY] + [T.HOLDING] * 4
    r = trigger.feed(card, 10_000)
    assert (r.state, r.fired, r.ready) == (T.HOLDING, 1, False)


def test_refused_frames_and_times_leave_the_trigger_as_it_was():
    card = card_scene()
    trigger = bizcard.Trigger()
    untouched = bizcard.Trigger()
    want = feed_all(untouched, [card] * 3)
    got = [trigger.feed(card, 0)]
    for bad in (np.zeros((63, 640), np.uint8), np.zeros((64, 262146), np.uint8)):
        r = trigger.feed(bad, 50)
        assert (r.state, r.card, r.fired, r.restarted) == (T.NONE, None, 0, False)
        assert r.status in (S.FRAME_TOO_SMALL, S.FRAME_TOO_LARGE)
    for time in (0, -1):
        with pytest.raises(ValueError, match=rf"time_ms {time} is not later than the previous "
                                             r"frame's \(0\)"):
            trigger.feed(card, time)
    # A larger frame, refused for its time, leaves the trigger on its buffer too.
    larger = np.zeros((720, 1280), np.uint8)
    with pytest.raises(ValueError, match="not later"):
        trigger.feed(larger, 0)
    got += [trigger.feed(card, 100), trigger.feed(card, 200)]
    assert got == want


@pytest.mark.parametrize("time", [1.5, "10", None, True])
def test_times_are_integers(time):
    with pytest.raises(TypeError, match="time_ms must be an integer"):
        bizcard.Trigger().feed(card_scene(), time)


def test_times_beyond_64_bits_are_refused():
    trigger = bizcard.Trigger()
    for time in (2**63, -(2**63) - 1):
        with pytest.raises(ValueError, match="64 bits"):
            trigger.feed(card_scene(), time)
    assert trigger.feed(card_scene(), np.int64(2**63 - 1)).status is S.JUDGED


def test_a_new_size_starts_over_and_the_buffer_grows_for_larger_frames():
    card = card_scene()
    larger = np.ascontiguousarray(np.kron(card, np.ones((2, 2), np.uint8)))
    trigger = bizcard.Trigger(settle_ms=0)
    work = trigger._core.work_size()
    assert [r.state for r in feed_all(trigger, [card] * 3)][-1] is T.HOLDING
    fired = trigger.feed(card, 300).fired
    grown = trigger._core.work_size()
    assert grown > work
    r = trigger.feed(larger, 400)  # a larger buffer, and the trigger starts over on it
    assert (r.restarted, r.state, r.fired) == (True, T.SETTLING, fired)
    larger_work = trigger._core.work_size()
    assert larger_work > grown
    # It fires again on the new buffer, and the count goes on.
    r = trigger.feed(larger, 500)
    assert (r.restarted, r.state, r.fired) == (False, T.READY, fired + 1)
    r = trigger.feed(card, 600)  # smaller: the buffer serves it, and the trigger starts over
    assert (r.restarted, r.state, r.fired) == (True, T.SETTLING, fired + 1)
    assert trigger._core.work_size() == larger_work
    r = trigger.feed(card, 700)
    assert (r.state, r.fired) == (T.READY, fired + 2)


def test_reset_starts_afresh():
    card = card_scene()
    trigger = bizcard.Trigger(settle_ms=0)
    first = feed_all(trigger, [card] * 4)
    assert first[-1].fired == 1
    trigger.reset()
    again = feed_all(trigger, [card] * 4)  # the same times again: a first frame
    assert again == first


def test_layouts_give_what_packed_frames_give(sequence):
    frames = sequence[:10]
    want = feed_all(bizcard.Trigger(), frames)
    views = [np.asfortranarray(f) if i % 2 else np.ascontiguousarray(f[::-1])[::-1]
             for i, f in enumerate(frames)]
    assert feed_all(bizcard.Trigger(), views) == want


BAD_OPTIONS = [
    ({"settle_ms": -1}, ValueError, "settle_ms must be 0 to 2147483647, got -1"),
    ({"settle_ms": 2**31}, ValueError, "settle_ms must be 0 to"),
    ({"settle_ms": 300.0}, TypeError, "settle_ms must be an integer, got float"),
    ({"locate": {"min_score": 1.5}}, ValueError, "0 <= min_score <= 1"),
    ({"locate": {"min_sore": 0.5}}, TypeError, "locate has no option 'min_sore' here"),
    ({"locate": [("min_score", 0.5)]}, TypeError, "locate must be a dict"),
    ({"motion": {"noise_factor": 0}}, ValueError, "noise_factor > 0"),
    ({"motion": {"area": (0, 0, 10)}}, ValueError, "4 bounds"),
    ({"motion": {"dumps": "/tmp"}}, TypeError, "motion has no option 'dumps' here"),
]


@pytest.mark.parametrize("options,error,words", BAD_OPTIONS,
                         ids=[str(o) for o, _, _ in BAD_OPTIONS])
def test_bad_options_are_refused_with_what_was_wrong(options, error, words):
    with pytest.raises(error) as caught:
        bizcard.Trigger(**options)
    assert words in str(caught.value)


def test_options_are_kept_and_reach_the_analyses():
    card = card_scene()
    strict = bizcard.Trigger(locate={"min_score": 1.0}, motion={"area": (0, 0, 640, 480)})
    assert strict.locate_options["min_score"] == 1.0
    assert strict.motion_options["area"] == (0, 0, 640, 480)
    assert strict.settle_ms == bizcard.TRIGGER_SETTLE_MS == 300
    assert strict.feed(card, 0).state is T.EMPTY  # no card scores 1
    # The area must fit every frame fed; one that does not is refused, the trigger unchanged.
    with pytest.raises(ValueError, match=r"area \(0, 0, 640, 480\) must lie inside the frame "
                                         r"\(320 x 240\)"):
        strict.feed(np.zeros((240, 320), np.uint8), 100)
    # Wider but lower: a larger buffer would be needed, and the area does not fit either.
    work = strict._core.work_size()
    with pytest.raises(ValueError, match=r"\(1280 x 400\)"):
        strict.feed(np.zeros((400, 1280), np.uint8), 100)
    assert strict._core.work_size() == work
    assert strict.feed(card, 100).restarted is False


def test_threads_with_triggers_of_their_own_get_the_serial_states(sequence):
    want = [r.to_dict() for r in feed_all(bizcard.Trigger(), sequence)]
    got = {}
    barrier = threading.Barrier(4)

    def work(thread):
        frames = [f.copy() for f in sequence]
        barrier.wait()
        got[thread] = [r.to_dict() for r in feed_all(bizcard.Trigger(), frames)]

    threads = [threading.Thread(target=work, args=(t,)) for t in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(got[t] == want for t in range(4))


def test_threads_sharing_a_trigger_never_corrupt_it(sequence):
    trigger = bizcard.Trigger(settle_ms=0)
    clock = itertools.count(1)  # next() is atomic under the GIL: every time is unique
    larger = np.ascontiguousarray(np.kron(sequence[10], np.ones((2, 2), np.uint8)))
    accepted, refused = [], []
    barrier = threading.Barrier(4)

    def work(thread):
        frames = [f.copy() for f in sequence] + ([larger] if thread == 0 else [])
        barrier.wait()
        for frame in frames:
            time = next(clock)
            try:
                accepted.append(trigger.feed(frame, time))
            except ValueError as e:
                assert "not later than the previous frame's" in str(e)
                refused.append(time)

    threads = [threading.Thread(target=work, args=(t,)) for t in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(accepted) + len(refused) == 4 * len(sequence) + 1
    assert all(r.status is S.JUDGED and r.state is not T.NONE for r in accepted)
    # Every time accepted was later than the one before it: the last is the largest.
    last = max(r.time_ms for r in accepted)
    with pytest.raises(ValueError, match=rf"previous frame's \({last}\)"):
        trigger.feed(sequence[0], last)
    fired = sum(r.state is T.READY for r in accepted)
    assert max(r.fired for r in accepted) == fired
    assert trigger.feed(sequence[-1], last + 1).fired >= fired


# ---- real answers ----


@pytest.mark.needs_motion
def test_the_drawn_sequence_fires_once_a_placement(sequence):
    results = feed_all(bizcard.Trigger(), sequence)
    ready = [i for i, r in enumerate(results) if r.ready]
    assert len(ready) == 2, [r.state.name for r in results]
    first, second = ready
    # Each card settles for 300 ms from when it comes to rest: at 10 frames a second, some
    # three frames after its first still frame.
    assert sequences.FIRST_STILL + 2 <= first <= sequences.FIRST_STILL + 4
    assert sequences.SECOND_STILL + 2 <= second <= sequences.SECOND_STILL + 4
    assert [r.state for r in results[:4]] == [T.EMPTY] * 4
    assert all(r.state is T.HOLDING for r in results[first + 1:sequences.FIRST_STILL
                                                     + sequences.STILL_FRAMES])
    assert results[-1].state is T.HOLDING and results[-1].fired == 2
    for index, drawn in ((first, sequences.FIRST_CARD), (second, sequences.SECOND_CARD)):
        card = results[index].card
        want = np.roll(drawn, -int(np.argmin((drawn ** 2).sum(axis=1))), axis=0)
        assert np.abs(card.corners - want).max() <= 1.5
        assert results[index].steady_ms >= 300


# ---- examples/trigger_capture.py ----


def run_example(*args):
    return subprocess.run([sys.executable, str(EXAMPLE), *map(str, args)], capture_output=True,
                          text=True, timeout=300)


def write_stream(path, frames, rate=sequences.RATE):
    path.write_bytes(sequences.y4m_bytes(frames, rate))
    return path


@pytest.mark.needs_motion
def test_the_example_saves_each_ready_card(tmp_path, sequence):
    clip = write_stream(tmp_path / "clip.y4m", sequence)
    done = run_example(clip, "-o", tmp_path / "cards")
    assert done.returncode == 0, done.stderr
    saved = sorted((tmp_path / "cards").iterdir())
    assert len(saved) == 2 and len(done.stdout.splitlines()) == 2
    for path in saved:
        with Image.open(path) as image:
            assert image.size[0] == 856 and 440 < image.size[1] < 600
            # The straightened card is the drawn paper: bright, with dark type on it.
            pixels = np.asarray(image)
            assert np.median(pixels) > 180 and pixels.min() < 80


def test_the_example_takes_its_times_from_the_rate(tmp_path):
    example = load_example()
    assert [example.frame_time_ms(i, (30000, 1001)) for i in (0, 1, 2, 3, 30)] == [
        0, 33, 66, 100, 1001]
    assert example.frame_time_ms(10**12, (25, 1)) == 4 * 10**13
    for text, rate in [("25", (25, 1)), ("29.97", (2997, 100)), ("30000:1001", (30000, 1001)),
                       ("0.5", (1, 2)), ("50:2", (25, 1))]:
        assert example.parse_rate(text) == rate
    for text in ["0", "1200", "abc", "1:0", "-5", "1e3", "0.0002"]:
        with pytest.raises(ValueError):
            example.parse_rate(text)


def load_example():
    import importlib.util

    sys.path.insert(0, str(EXAMPLE.parent))  # crop_card.py, which it imports, lies beside it
    try:
        found = importlib.util.spec_from_file_location("trigger_capture", EXAMPLE)
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
    finally:
        sys.path.remove(str(EXAMPLE.parent))
    return module


def test_the_example_says_what_it_cannot_do(tmp_path, sequence):
    no_rate = write_stream(tmp_path / "no_rate.y4m", sequence[:3], rate=None)
    cases = [
        ((tmp_path / "missing.y4m",), 2, "no such file"),
        ((no_rate,), 2, "no frame rate: give --fps"),
        ((no_rate, "--fps", "5000"), 2, "--fps"),
        ((no_rate, "--fps", "25", "--settle-ms", "-3"), 2, "--settle-ms"),
    ]
    (tmp_path / "bad.y4m").write_bytes(b"not a stream\n")
    cases.append(((tmp_path / "bad.y4m",), 2, "not a YUV4MPEG2 stream"))
    for args, status, words in cases:
        done = run_example(*args, "-o", tmp_path / "out")
        assert done.returncode == status and words in done.stderr, (args, done.stderr)
    # A stream without a card: nothing fires, nothing is saved, and it says so.
    bare = write_stream(tmp_path / "bare.y4m", [desk(np.random.default_rng(1), 480, 640)] * 3)
    done = run_example(bare, "--fps", "25", "-o", tmp_path / "out")
    assert (done.returncode, done.stdout) == (1, "")
    assert "no card was ready in 3 frames" in done.stderr
    assert not any((tmp_path / "out").iterdir())
