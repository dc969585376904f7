"""watch() runs a capture program's loop as the tool's `watch` does; the y4m reader reads the
streams the tool reads; the plot example draws the clip's figures headless."""

import io
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image

import bizcard
import bizcard.y4m
from conftest import CLIP, ROOT

EXAMPLE = ROOT / "python" / "examples" / "plot_figures.py"


def test_the_clip_gives_the_tools_answers(clip):
    records = list(bizcard.watch(clip))
    # samples/EXPECTED.md: `bizcard watch samples/put_down.y4m`
    assert [r.answers for r in records] == [
        (False, None, None),
        (True, True, False),
        (True, True, False),
        (True, True, False),
        (True, False, True),
        (True, False, True),
    ]
    assert [round(r.change.changed_percent, 1) for r in records[1:]] == [7.7, 11.8, 9.6, 0, 0]
    assert [round(r.still.changed_percent, 1) for r in records[1:]] == [9.7, 12.7, 8.8, 0, 0]
    assert [r.change.compared for r in records[1:]] == [12900] * 5
    assert [r.still.compared for r in records[1:]] == [4300] * 5


def test_each_record_is_the_three_calls(clip):
    for r in bizcard.watch(iter(clip)):
        frame = clip[r.index]
        assert r.presence == bizcard.presence(frame)
        if r.index > 0:
            assert r.change == bizcard.change(frame, clip[r.index - 1])
            assert r.still == bizcard.still(frame, clip[r.index - 1])
        assert "\n" not in repr(r) and r.to_dict()["index"] == r.index


def test_no_comparison_without_a_frame_before_of_the_same_size(clip):
    short = np.zeros((900, 320), np.uint8)  # refused before reading
    other = np.zeros((940, 400), np.uint8)
    frames = [clip[0], short, clip[1], clip[2], other, clip[3]]
    answers = [r.answers for r in bizcard.watch(frames)]
    assert answers[1] == (None, None, None)
    assert answers[2][1:] == (None, None)  # the frame before it was refused
    assert answers[3][1:] == (True, False)
    assert answers[4][1:] == (None, None)  # another shape
    assert answers[5][1:] == (None, None)


def test_watch_is_lazy():
    def endless():
        while True:
            yield np.zeros((940, 200), np.uint8)

    first = next(iter(bizcard.watch(endless())))
    assert first.index == 0


def test_watch_dumps_a_folder_a_frame(clip, tmp_path):
    list(bizcard.watch(clip[:2], dumps=tmp_path))
    assert sorted(os.listdir(tmp_path)) == ["000000", "000001"]
    first, second = (set(os.listdir(tmp_path / d)) for d in ("000000", "000001"))
    assert all(n.startswith("trivo_") for n in first)
    assert {"cur.bmp", "pre.bmp", "trivo_shrink.bmp"} <= second


def y4m_stream(frames, colour="mono", extra=b""):
    h, w = frames[0].shape
    tag = b"" if colour is None else b" C" + colour.encode()
    out = io.BytesIO()
    out.write(b"YUV4MPEG2 W%d H%d F25:1 Ip A1:1%s%s\n" % (w, h, tag, extra))
    chroma = {None: 2 * ((w + 1) // 2) * ((h + 1) // 2), "mono": 0, "422": 2 * ((w + 1) // 2) * h,
              "444": 2 * w * h}[colour]
    for f in frames:
        out.write(b"FRAME Ixyz\n" if f is frames[-1] else b"FRAME\n")
        out.write(f.tobytes())
        out.write(bytes([200]) * chroma)
    return out.getvalue()


@pytest.mark.parametrize("colour", [None, "mono", "422", "444"])
def test_y4m_reads_the_y_plane_of_each_frame(colour):
    rng = np.random.default_rng(5)
    frames = [rng.integers(0, 256, (7, 5), dtype=np.uint8) for _ in range(3)]
    with bizcard.y4m.Y4mReader(io.BytesIO(y4m_stream(frames, colour))) as reader:
        got = list(reader)
        assert (reader.width, reader.height) == (5, 7)
        assert reader.colour_space == (colour or "420jpeg")
    assert len(got) == 3 and all(np.array_equal(a, b) for a, b in zip(got, frames))
    assert got[0].flags.writeable


def test_y4m_reads_the_samples_clip():
    frames = list(bizcard.y4m.read_frames(CLIP))
    raw = CLIP.read_bytes()
    start = raw.index(b"\n") + 1 + len(b"FRAME\n")
    assert len(frames) == 6 and frames[0].shape == (940, 320)
    assert frames[0].tobytes() == raw[start:start + 940 * 320]


BAD_STREAMS = [
    (b"P5 3 3 255\n", "not a YUV4MPEG2"),
    (b"YUV4MPEG2 W3 H2 C420p10\n", "unsupported"),
    (b"YUV4MPEG2 W3 C mono\n", "without W and H"),
    (b"YUV4MPEG2 W-3 H2\n", "bad width"),
    (b"YUV4MPEG2 W3 H2 Cmono\nFRAME\n\x01\x02", "truncated"),
    (b"YUV4MPEG2 W3 H2 Cmono\nFRAMX\n" + bytes(6), "bad frame header"),
    (b"YUV4MPEG2 W3 H2 Cmono", "truncated"),
]


@pytest.mark.parametrize("data,words", BAD_STREAMS)
def test_y4m_says_what_is_wrong(data, words):
    with pytest.raises(bizcard.y4m.Y4mError, match=words):
        list(bizcard.y4m.read_frames(io.BytesIO(data)))


def run_example(*args):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("MPLBACKEND", None)
    return subprocess.run([sys.executable, str(EXAMPLE), *map(str, args)], env=env,
                          capture_output=True, text=True, timeout=120)


def check_png(path):
    assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    with Image.open(path) as image:
        assert image.size[0] > 300 and image.size[1] > 200


def test_the_plot_example_draws_the_clip(tmp_path):
    out = tmp_path / "clip.png"
    done = run_example(CLIP, "-o", out)
    assert done.returncode == 0, done.stderr
    assert "WatchRecord(index=5, in=True, change=False, still=True)" in done.stdout
    check_png(out)


def test_the_plot_example_reads_a_folder_of_images(tmp_path, samples):
    folder = tmp_path / "shots"
    folder.mkdir()
    for i, name in enumerate(["desk", "card", "card_again", "card_moved"]):
        Image.fromarray(samples[name]).convert("RGB").save(folder / f"{i:02d}.png")
    (folder / "notes.txt").write_text("not an image")
    out = tmp_path / "shots.png"
    done = run_example(folder, "-o", out, "--title", "desk shots")
    assert done.returncode == 0, done.stderr
    assert "WatchRecord(index=3, in=True, change=True, still=False)" in done.stdout
    check_png(out)
