"""Crops the best business card out of a picture and straightens it.

    python crop_card.py IMAGE [-o OUT.png] [--long-side 856] [--before-after FILE.png]

with the python of the environment bizcard is installed in (see the README's Python section).

IMAGE is any picture Pillow reads (colour becomes grey). bizcard.locate finds the cards; the
best one's four corners are mapped onto a rectangle of --long-side pixels across (856: ten
pixels a millimetre of an 85.6 mm card) and of the card's measured proportion, long side
horizontal, by a perspective transform (a homography solved with numpy), and the picture is
sampled bilinearly through it. A card cut by the frame's edge is cropped too: what lies
beyond the frame is black. --before-after also saves the picture, scaled to the crop's
height with the card's outline drawn, beside the crop.

Exit status: 0 a card was cropped; 1 no card was found; 2 the image cannot be read, the
locator cannot judge a frame of its size, or a picture cannot be saved.
"""

import argparse
import pathlib
import sys

import numpy as np
import numpy.typing as npt

import bizcard

#: Output pixels across the card: 10 a millimetre of an 85.6 mm wide card.
DEFAULT_LONG_SIDE = 856
#: The widest crop this example makes, and so the most memory it takes for one.
MAX_LONG_SIDE = 8192
#: What is sampled where the card reaches beyond the frame.
OUTSIDE = 0
#: Output rows sampled at a time, to bound the working arrays.
BAND_ROWS = 256
#: The outline of the before-after picture.
OUTLINE_COLOUR = (230, 50, 40)
OUTLINE_WIDTH = 3
PANEL_GAP = 16

#: Three normalised points whose triangle is no larger than this count as lying on a line.
COLLINEAR_AREA = 1e-9

Points = npt.NDArray[np.float64]


class CropError(Exception):
    """A picture that cannot be cropped, with the reason to print and the exit status."""

    def __init__(self, message: str, status: int) -> None:
        super().__init__(message)
        self.status = status


def _normaliser(points: Points) -> Points:
    """A similarity taking the points' centroid to the origin and their mean distance from
    it to sqrt(2), which keeps the linear system well conditioned for frame coordinates in
    the thousands."""
    centre = points.mean(axis=0)
    spread = np.sqrt(((points - centre) ** 2).sum(axis=1)).mean()
    if spread == 0:
        raise ValueError("the four points coincide")
    s = np.sqrt(2.0) / spread
    return np.array([[s, 0.0, -s * centre[0]], [0.0, s, -s * centre[1]], [0.0, 0.0, 1.0]])


def solve_homography(source: Points, target: Points) -> Points:
    """The 3 x 3 projective transform taking each of four source points (x, y) onto the
    target point of the same index, scaled so that its bottom-right entry is 1.

    Raises ValueError when three of either set's points lie on one line: no such transform.
    """
    source = np.asarray(source, dtype=np.float64)
    target = np.asarray(target, dtype=np.float64)
    if source.shape != (4, 2) or target.shape != (4, 2):
        raise ValueError(f"need 4 points (x, y) each, got {source.shape} and {target.shape}")
    ns, nt = _normaliser(source), _normaliser(target)
    s = apply_homography(ns, source)
    t = apply_homography(nt, target)
    for points in (s, t):
        for i in range(4):
            a, b, c = points[[i, (i + 1) % 4, (i + 2) % 4]]
            (ux, uy), (vx, vy) = b - a, c - a
            if abs(ux * vy - uy * vx) <= COLLINEAR_AREA:
                raise ValueError("three of the points lie on one line: no perspective maps them")
    # x' (g x + h y + 1) = a x + b y + c, and so for y': two rows a point, unknowns a .. h.
    rows = np.zeros((8, 8))
    rows[0::2, 0:2] = s
    rows[0::2, 2] = 1
    rows[1::2, 3:5] = s
    rows[1::2, 5] = 1
    rows[0::2, 6:8] = -s * t[:, 0:1]
    rows[1::2, 6:8] = -s * t[:, 1:2]
    values = t.reshape(8)
    h = np.append(np.linalg.solve(rows, values), 1.0).reshape(3, 3)
    full = np.linalg.inv(nt) @ h @ ns
    return full / full[2, 2]


def apply_homography(h: Points, points: Points) -> Points:
    """The points (n, 2) through the transform h."""
    points = np.asarray(points, dtype=np.float64)
    mapped = points @ h[:, :2].T + h[:, 2]
    return mapped[:, :2] / mapped[:, 2:3]


def landscape_corners(corners: Points) -> Points:
    """The corners, still clockwise, reordered so that the first side (corner 0 to corner 1)
    is one of the two longer ones: that side becomes the crop's top."""
    c = np.asarray(corners, dtype=np.float64)

    def length(a: int, b: int) -> float:
        return float(np.hypot(*(c[b] - c[a])))

    across = length(0, 1) + length(2, 3)
    down = length(1, 2) + length(3, 0)
    return c if across >= down else c[[3, 0, 1, 2]]


def crop_size(long_side: int, proportion: float) -> tuple[int, int]:
    """(width, height) of a landscape crop of `long_side` pixels across."""
    return long_side, max(1, round(long_side / proportion))


def sample_bilinear(frame: npt.NDArray[np.uint8], x: Points, y: Points) -> npt.NDArray[np.uint8]:
    """The frame at frame coordinates (x, y) (pixel (r, c) covers [c, c + 1] x [r, r + 1]),
    interpolated between the four nearest pixel centres; OUTSIDE beyond the frame."""
    height, width = frame.shape
    # Pixel centres sit at half-integers: shift to index coordinates.
    u = x - 0.5
    v = y - 0.5
    inside = (x >= 0) & (x <= width) & (y >= 0) & (y <= height)
    u0 = np.floor(u)
    v0 = np.floor(v)
    fu = u - u0
    fv = v - v0
    # The outer half pixel takes the edge pixel's value; the rest never indexes beyond.
    c0 = np.clip(u0, 0, width - 1).astype(np.intp)
    c1 = np.clip(u0 + 1, 0, width - 1).astype(np.intp)
    r0 = np.clip(v0, 0, height - 1).astype(np.intp)
    r1 = np.clip(v0 + 1, 0, height - 1).astype(np.intp)
    top = frame[r0, c0] * (1 - fu) + frame[r0, c1] * fu
    bottom = frame[r1, c0] * (1 - fu) + frame[r1, c1] * fu
    value = top * (1 - fv) + bottom * fv
    value = np.where(inside, value, OUTSIDE)
    return np.clip(np.rint(value), 0, 255).astype(np.uint8)


def crop(frame: npt.NDArray[np.uint8], corners: Points, long_side: int,
         proportion: float) -> npt.NDArray[np.uint8]:
    """The card whose corners are given, straightened into a landscape rectangle of
    `long_side` pixels across and the given proportion (long side over short side)."""
    if not 1 <= long_side <= MAX_LONG_SIDE:
        raise ValueError(f"long_side must be 1 to {MAX_LONG_SIDE} pixels, got {long_side}")
    width, height = crop_size(long_side, proportion)
    rectangle = np.array([[0, 0], [width, 0], [width, height], [0, height]], np.float64)
    # From the crop back into the frame: each output pixel centre is looked up there.
    back = solve_homography(rectangle, landscape_corners(corners))
    out = np.empty((height, width), np.uint8)
    columns = np.arange(width) + 0.5
    for first in range(0, height, BAND_ROWS):
        rows = np.arange(first, min(first + BAND_ROWS, height)) + 0.5
        u, v = np.meshgrid(columns, rows)
        points = apply_homography(back, np.column_stack([u.ravel(), v.ravel()]))
        values = sample_bilinear(frame, points[:, 0], points[:, 1])
        out[first:first + len(rows)] = values.reshape(len(rows), width)
    return out


def before_after(frame: npt.NDArray[np.uint8], corners: Points, cropped: npt.NDArray[np.uint8]):
    """A Pillow RGB image: the frame scaled to the crop's height with the card's outline
    drawn (a dot on its first corner), and the crop beside it."""
    from PIL import Image, ImageDraw

    height = cropped.shape[0]
    scale = height / frame.shape[0]
    small_width = max(1, round(frame.shape[1] * scale))
    small = Image.fromarray(frame).resize((small_width, height), Image.Resampling.BILINEAR)
    small = small.convert("RGB")
    draw = ImageDraw.Draw(small)
    # Pillow's integer coordinates name pixels, whose centres are at half-integers here.
    outline = [(x * scale - 0.5, y * scale - 0.5) for x, y in np.asarray(corners)]
    draw.line(outline + outline[:1], fill=OUTLINE_COLOUR, width=OUTLINE_WIDTH, joint="curve")
    x, y = outline[0]
    r = OUTLINE_WIDTH * 2
    draw.ellipse((x - r, y - r, x + r, y + r), fill=OUTLINE_COLOUR)
    picture = Image.new("RGB", (small_width + PANEL_GAP + cropped.shape[1], height), "white")
    picture.paste(small, (0, 0))
    picture.paste(Image.fromarray(cropped).convert("RGB"), (small_width + PANEL_GAP, 0))
    return picture


def read_grey(path: pathlib.Path) -> npt.NDArray[np.uint8]:
    """The picture as a 2-D uint8 array; its size is checked before it is decoded."""
    from PIL import Image, UnidentifiedImageError

    # The locator's own cap is the bound, not Pillow's smaller guard against huge images.
    cap = bizcard.LIMITS["LOCATE_MAX_PIXELS"]
    Image.MAX_IMAGE_PIXELS = cap
    try:
        with Image.open(path) as image:
            width, height = image.size
            if width * height > cap:
                raise CropError(f"{path}: {width} x {height} pixels is more than the locator "
                                f"takes ({cap} pixels)", 2)
            return np.asarray(image.convert("L"))
    except FileNotFoundError:
        raise CropError(f"{path}: no such file", 2) from None
    except UnidentifiedImageError:
        raise CropError(f"{path}: not an image Pillow reads", 2) from None
    except OSError as e:
        raise CropError(f"{path}: cannot read the image ({e})", 2) from e


def best_card(frame: npt.NDArray[np.uint8], name: str) -> bizcard.Card:
    found = bizcard.locate(frame)
    if found.status is not bizcard.Status.JUDGED:
        raise CropError(f"{name}: {found.status.text}", 2)
    if not found.cards:
        raise CropError(f"{name}: no card found (best candidate scored {found.best_score:.2f}; "
                        f"{found.miss})", 1)
    return found.cards[0]


def run(image: pathlib.Path, output: pathlib.Path, long_side: int,
        pair: "pathlib.Path | None") -> str:
    from PIL import Image

    frame = read_grey(image)
    card = best_card(frame, str(image))
    cropped = crop(frame, card.corners, long_side, card.proportion)
    try:
        Image.fromarray(cropped).save(output)
        if pair is not None:
            before_after(frame, card.corners, cropped).save(pair)
    except (OSError, ValueError) as e:  # ValueError: a file name of no format Pillow knows
        raise CropError(f"cannot save: {e}", 2) from e
    notes = "".join(f", {name}" for name in ("cut", "covered") if getattr(card, name))
    return (f"{image}: card of score {card.score:.2f}, proportion {card.proportion:.3f}{notes}"
            f" -> {output} ({cropped.shape[1]} x {cropped.shape[0]})")


def long_side_argument(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a whole number of pixels: {text!r}") from None
    if not 1 <= value <= MAX_LONG_SIDE:
        raise argparse.ArgumentTypeError(f"must be 1 to {MAX_LONG_SIDE} pixels, got {value}")
    return value


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("image", type=pathlib.Path, help="a picture Pillow reads")
    parser.add_argument("-o", "--output", type=pathlib.Path,
                        help="the crop's PNG (default: IMAGE's name with -card.png, here)")
    parser.add_argument("--long-side", type=long_side_argument, default=DEFAULT_LONG_SIDE,
                        help=f"crop pixels across (default {DEFAULT_LONG_SIDE})")
    parser.add_argument("--before-after", type=pathlib.Path, metavar="FILE.png",
                        help="also save the picture with the outline beside the crop")
    args = parser.parse_args(argv)
    output = args.output or pathlib.Path(f"{args.image.stem}-card.png")
    try:
        print(run(args.image, output, args.long_side, args.before_after))
    except CropError as e:
        print(f"crop_card: {e}", file=sys.stderr)
        return e.status
    return 0


if __name__ == "__main__":
    sys.exit(main())
