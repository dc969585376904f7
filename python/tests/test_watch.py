"""watch() runs a capture program's loop as the tool's `watch` does; the y4m reader reads the
streams the tool reads; the plot example draws the clip's figures headless."""

import io
import os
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


def test_no_comparison_after_a_refused_frame(clip):
    short = np.zeros((900, 320), np.uint8)  # refused before reading
    narrow = np.zeros((2000, 1), np.uint8)  # refused too, of yet another size
    frames = [clip[0], short, clip[1], clip[2], narrow, clip[3]]
    answers = [r.answers for r in bizcard.watch(frames)]
    assert answers[1] == (None, None, None)
    assert answers[2][1:] == (None, None)  # the frame before it was refused
    assert answers[3][1:] == (True, False)
    assert answers[4] == (None, None, None)
    assert answers[5][1:] == (None, None)


def test_a_change_of_size_is_an_error_as_in_the_tool(clip):
    other = np.zeros((940, 400), np.uint8)
    records = bizcard.watch([clip[0], clip[1], other, clip[2]])
    assert [next(records).index, next(records).index] == [0, 1]
    with pytest.raises(ValueError) as caught:
        next(records)
    assert str(caught.value) == (
        "frame 2 has shape (940, 400), the frame before it (940, 320): watch compares frames "
        "of one size")


def test_records_print_the_attributes_they_have(clip):
    records = list(bizcard.watch(clip[:2]))
    assert [repr(r) for r in records] == [
        "WatchRecord(index=0, presence.answer=False, change=None, still=None)",
        "WatchRecord(index=1, presence.answer=True, change.answer=True, still.answer=False)",
    ]
    second = records[1]
    assert (second.presence.answer, second.change.answer, second.still.answer) == (
        True, True, False)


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


def test_y4m_names_the_range_and_interlacing_of_the_stream():
    frames = [np.arange(256, dtype=np.uint8).reshape(16, 16)]
    cases = [
        (b"", None, None),
        (b" Ip XCOLORRANGE=FULL", "FULL", "progressive"),
        (b" It", None, "top_first"),
        (b" Ib", None, "bottom_first"),
        (b" Im XYSCSS=420JPEG", None, "mixed"),
        (b" I?", None, "unknown"),
    ]
    for tags, colour_range, interlacing in cases:
        stream = y4m_stream(frames, extra=tags).replace(b" Ip A1:1", b" A1:1")
        reader = bizcard.y4m.read_frames(io.BytesIO(stream))
        assert (reader.colour_range, reader.interlacing) == (colour_range, interlacing)
        # Interlaced frames come as they are stored, both fields woven together.
        assert np.array_equal(list(reader)[0], frames[0]) and not reader.luma_expanded


def test_y4m_gives_the_frame_rate_as_written():
    frames = [np.zeros((2, 3), np.uint8)]
    for tag, rate in [(b" F25:1", (25, 1)), (b" F30000:1001", (30000, 1001)),
                      (b" F50:2", (50, 2)), (b" F0:0", None), (b"", None)]:
        stream = y4m_stream(frames, extra=tag).replace(b" F25:1 ", b" ")
        assert bizcard.y4m.read_frames(io.BytesIO(stream)).frame_rate == rate


def full_range(levels):
    """The tool's rule, written out: (v - 16) * 255 / 219 rounded to the nearest, clamped."""
    return np.floor((np.clip(levels.astype(float), 16, 235) - 16) * 255 / 219 + 0.5)


def test_limited_luma_is_expanded_as_the_tool_expands_it():
    levels = np.arange(256, dtype=np.uint8).reshape(16, 16)
    expected = full_range(levels)
    assert (expected[0, 0], expected[1, 0], expected[14, 11], expected[15, 15]) == (0, 0, 255, 255)
    cases = [  # (tag, luma, expanded)
        (b" XCOLORRANGE=LIMITED", "auto", True),
        (b" XCOLORRANGE=LIMITED", "full", False),
        (b" XCOLORRANGE=FULL", "auto", False),
        (b"", "auto", False),
        (b"", "limited", True),
    ]
    for tag, luma, expanded in cases:
        reader = bizcard.y4m.read_frames(io.BytesIO(y4m_stream([levels], extra=tag)), luma)
        assert reader.luma_expanded is expanded
        assert np.array_equal(next(reader), expected if expanded else levels)
    assert np.array_equal(bizcard.y4m.expand_limited_luma(levels), expected)
    with pytest.raises(ValueError, match="luma must be one of auto, full, limited, got 'wide'"):
        bizcard.y4m.Y4mReader(io.BytesIO(y4m_stream([levels])), luma="wide")


def test_the_clip_tagged_limited_gives_the_tools_figures():
    raw = CLIP.read_bytes()
    end = raw.index(b"\n")
    tagged = raw[:end] + b" XCOLORRANGE=LIMITED" + raw[end:]
    changed = {}
    for luma in ("auto", "full"):
        records = list(bizcard.watch(bizcard.y4m.read_frames(io.BytesIO(tagged), luma)))
        changed[luma] = [f"{r.change.changed_percent:.2f}" for r in records[1:4]]
    # `bizcard watch --json` on the tagged clip, and with --luma full.
    assert changed == {"auto": ["8.43", "12.95", "10.65"], "full": ["7.70", "11.80", "9.64"]}


def test_y4m_read_frames_checks_the_header_at_once_and_closes_its_file():
    with pytest.raises(bizcard.y4m.Y4mError):
        bizcard.y4m.read_frames(io.BytesIO(b"YUV4MPEG2X W3 H2\n"))
    reader = bizcard.y4m.read_frames(CLIP)
    assert (reader.width, reader.height, reader.colour_space) == (320, 940, "mono")
    assert len(list(reader)) == 6 and reader._file.closed


LONGEST_LINE = 4096  # characters of a header line, its newline aside, as the tool reads
MONO = b"YUV4MPEG2 W3 H2 Cmono"
BAD_STREAMS = [
    (b"", "not a YUV4MPEG2 stream (empty)"),
    (b"P5 3 3 255\n", "not a YUV4MPEG2 stream"),
    (b"YUV4MPEG2X W3 H2 Cmono\n", "not a YUV4MPEG2 stream (the header begins 'YUV4MPEG2X')"),
    (b"YUV4MPEG2\tW3 H2\n", "not a YUV4MPEG2 stream (the header begins 'YUV4MPEG2\\x09W3')"),
    (b"YUV4MPEG2 W3 H2 C420p10\n",
     "unsupported format (YUV4MPEG2 colour space C420p10; only 8-bit 420, 422, 444, 411 and "
     "mono are read)"),
    (b"YUV4MPEG2 W3 C mono\n", "YUV4MPEG2 header without W and H"),
    (b"YUV4MPEG2 W-3 H2\n", "bad width '-3' in the YUV4MPEG2 header"),
    (b"YUV4MPEG2 W3 H0\n", "bad height '0' in the YUV4MPEG2 header"),
    (b"YUV4MPEG2 W0000000003 H2\n", "bad width '0000000003' in the YUV4MPEG2 header"),
    (b"YUV4MPEG2 W3 H2\r\n", "bad height '2\\x0D' in the YUV4MPEG2 header"),
    (b"YUV4MPEG2 W3 H2 W4 Cmono\n", "bad YUV4MPEG2 header: the W tag given twice"),
    (b"YUV4MPEG2 W3 H2 H2 Cmono\n", "bad YUV4MPEG2 header: the H tag given twice"),
    (b"YUV4MPEG2 W3 H2 Ip Ip\n", "bad YUV4MPEG2 header: the I tag given twice"),
    (MONO + b" XCOLORRANGE=FULL XCOLORRANGE=FULL\n",
     "bad YUV4MPEG2 header: XCOLORRANGE given twice"),
    (MONO + b" XCOLORRANGE=WIDE\n", "bad YUV4MPEG2 header: 'XCOLORRANGE=WIDE' (FULL or LIMITED)"),
    (MONO + b" XCOLORRANGE=\n", "bad YUV4MPEG2 header: 'XCOLORRANGE=' (FULL or LIMITED)"),
    (MONO + b" Ix\n", "bad YUV4MPEG2 header: interlacing 'Ix' (Ip, It, Ib, Im or I?)"),
    *[(MONO + b" F" + rate + b"\n", f"bad YUV4MPEG2 header: frame rate 'F{rate.decode()}' (F "
       "followed by NUM:DEN, frames a second, both above 0; F0:0 when unknown)")
      for rate in (b"25", b"25:0", b"0:1", b"1234567890:1", b"25:-1", b"")],
    (MONO + b" F25:1 F30:1\n", "bad YUV4MPEG2 header: the F tag given twice"),
    (b"YUV4MPEG2 W100000 H100000 Cmono\n",
     "YUV4MPEG2 frames too large (100000x100000, 10000000000 bytes; a frame may have at most "
     "268435456 pixels and 536870912 bytes)"),
    (MONO + b" X" + b"x" * (LONGEST_LINE - len(MONO) - 1) + b"\n",
     "YUV4MPEG2 header line too long"),
    (MONO, "truncated stream (in the header)"),
    (MONO + b"\nFRAME\n\x01\x02", "truncated stream (frame 0: 2 of 6 bytes)"),
    (MONO + b"\nFRAMX\n" + bytes(6), "bad frame header in the YUV4MPEG2 stream (frame 0)"),
    (MONO + b"\nFRAME\n" + bytes(6) + b"FRAMES\n",
     "bad frame header in the YUV4MPEG2 stream (frame 1)"),
    (MONO + b"\nFRAME", "truncated stream (frame 0)"),
    (MONO + b"\nFRAME " + b"x" * LONGEST_LINE + b"\n",
     "frame header line longer than 4096 characters in the YUV4MPEG2 stream (frame 0)"),
]


@pytest.mark.parametrize("data,message", BAD_STREAMS, ids=[m for _, m in BAD_STREAMS])
def test_y4m_says_what_is_wrong_in_the_tools_words(data, message):
    with pytest.raises(bizcard.y4m.Y4mError) as caught:
        list(bizcard.y4m.read_frames(io.BytesIO(data)))
    assert str(caught.value) == message


def test_y4m_lines_of_the_longest_length_are_read():
    header = MONO + b" X" + b"x" * (LONGEST_LINE - len(MONO) - 2)
    frame = b"FRAME " + b"x" * (LONGEST_LINE - 6)
    assert len(header) == len(frame) == LONGEST_LINE
    frames = list(bizcard.y4m.read_frames(io.BytesIO(header + b"\n" + frame + b"\n" + bytes(6))))
    assert len(frames) == 1 and frames[0].shape == (2, 3)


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
    assert ("WatchRecord(index=5, presence.answer=True, change.answer=False, "
            "still.answer=True)") in done.stdout.splitlines()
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
    assert ("WatchRecord(index=3, presence.answer=True, change.answer=True, "
            "still.answer=False)") in done.stdout.splitlines()
    check_png(out)


def test_the_plot_example_draws_a_single_image(tmp_path):
    out = tmp_path / "card.png"
    done = run_example(ROOT / "samples" / "card.png", "-o", out)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        "WatchRecord(index=0, presence.answer=True, change=None, still=None)",
        f"wrote {out}",
    ]
    check_png(out)


def test_the_plot_example_says_what_it_cannot_plot(tmp_path, samples):
    text = tmp_path / "notes.txt"
    text.write_text("not an image")
    broken = tmp_path / "broken.y4m"
    broken.write_bytes(b"YUV4MPEG2 W3 H2 W3\n")
    sizes = tmp_path / "sizes"
    sizes.mkdir()
    Image.fromarray(samples["card"]).save(sizes / "0.png")
    Image.fromarray(samples["card"][:, :400]).save(sizes / "1.png")
    empty = tmp_path / "empty"
    empty.mkdir()
    cases = [
        (tmp_path / "missing.y4m", 2,
         f"plot_figures.py: error: {tmp_path}/missing.y4m: no such file or folder"),
        (text, 1, f"plot_figures.py: {text}: neither a YUV4MPEG2 stream nor an image Pillow reads"),
        (broken, 1, f"plot_figures.py: {broken}: bad YUV4MPEG2 header: the W tag given twice"),
        (sizes, 1, f"plot_figures.py: {sizes}: frame 1 has shape (960, 400), the frame before it "
                   "(960, 640): watch compares frames of one size"),
        (empty, 1, f"plot_figures.py: {empty}: no images in this folder"),
    ]
    for source, status, message in cases:
        done = run_example(source, "-o", tmp_path / "out.png")
        assert (done.returncode, done.stdout) == (status, "")
        if status == 1:
            assert done.stderr == message + "\n"
        else:  # a wrong path is a wrong argument: argparse's usage comes first
            assert done.stderr.startswith("usage: plot_figures.py ")
            assert done.stderr.endswith("\n" + message + "\n")
    assert not (tmp_path / "out.png").exists()
