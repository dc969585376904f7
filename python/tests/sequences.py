"""Capture sequences drawn for the trigger: a fixed desk seen at a steady frame rate, with
fresh sensor noise in every frame, cards slid into place, left to lie and taken away.

Run as a script it writes one as a YUV4MPEG2 stream, for the Python stage's run of
examples/trigger_capture.py:

    python sequences.py OUT.y4m
"""

import sys

import numpy as np

from conftest import desk, draw_card, rectangle_corners

#: Frames a second, as the stream's F tag gives it.
RATE = (10, 1)
PERIOD_MS = 100
SHAPE = (480, 640)
NOISE_SIGMA = 2.0

# Where each card comes to lie, and the offsets (pixels right) it is slid in through.
FIRST_CARD = rectangle_corners((300.0, 240.0), 300.0, 1.585, (0.12, float(np.sqrt(1 - 0.0144))))
SECOND_CARD = rectangle_corners((350.0, 250.0), 280.0, 1.65, (-0.08, float(np.sqrt(1 - 0.0064))))
SLIDE = (90.0, 40.0)

#: (what lies there, frames): None for the bare desk, else the card's corners and, for the
#: frames it is slid in, its offset.
SCRIPT = (
    [(None, 4)]
    + [((FIRST_CARD, dx), 1) for dx in SLIDE]
    + [((FIRST_CARD, 0.0), 9)]
    + [(None, 4)]
    + [((SECOND_CARD, dx), 1) for dx in SLIDE]
    + [((SECOND_CARD, 0.0), 9)]
)
#: The frames each card lies still from, and how many frames it lies there.
FIRST_STILL = 6
SECOND_STILL = 6 + 9 + 4 + 2
STILL_FRAMES = 9


def placement_sequence(seed=2024):
    """The frames of SCRIPT, (height, width) uint8 each; two placements of a card, each
    still for STILL_FRAMES frames (900 ms)."""
    rng = np.random.default_rng(seed)
    background = desk(rng, *SHAPE).astype(np.float64)
    frames = []
    for lying, count in SCRIPT:
        scene = background.copy()
        if lying is not None:
            corners, dx = lying
            draw_card(scene, corners + [dx, 0.0])
        for _ in range(count):
            noisy = scene + rng.normal(0.0, NOISE_SIGMA, SHAPE)
            frames.append(np.clip(np.rint(noisy), 0, 255).astype(np.uint8))
    return frames


def y4m_bytes(frames, rate=RATE):
    """A mono YUV4MPEG2 stream of the frames at `rate` frames a second (numerator,
    denominator); None writes no F tag."""
    height, width = frames[0].shape
    tag = b"" if rate is None else b" F%d:%d" % rate
    parts = [b"YUV4MPEG2 W%d H%d%s Ip A1:1 Cmono\n" % (width, height, tag)]
    for frame in frames:
        parts += [b"FRAME\n", np.ascontiguousarray(frame).tobytes()]
    return b"".join(parts)


def main(argv):
    if len(argv) != 2:
        print("usage: python sequences.py OUT.y4m", file=sys.stderr)
        return 2
    with open(argv[1], "wb") as out:
        out.write(y4m_bytes(placement_sequence()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
