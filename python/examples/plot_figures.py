"""Plots the figures behind bizcard's answers over a clip, for judging a camera set-up.

    python plot_figures.py SOURCE [-o figures.png] [--title TEXT]

with the python of the environment bizcard is installed in (see the README's Python section).

SOURCE is a YUV4MPEG2 file (.y4m; any video becomes one through
`ffmpeg -i clip.mp4 -f yuv4mpegpipe -pix_fmt gray clip.y4m`), a folder of images, taken
in name order, or a single image (PNG, JPEG, BMP, ... through Pillow; colour becomes grey);
the file's first bytes tell a stream from an image. Every frame goes through bizcard.watch,
as a capture program's loop would, and one PNG shows over the frames:

  - the card coverage (presence), the share of changed places (change) and the share of
    differing places in the right half (still), each with its limit;
  - the three answers as bands underneath: yes, no, or no answer.

Runs headless (matplotlib's Agg backend). A source that cannot be read ends the run with a
one-line message, and exit status 1 (2 for a path that does not exist).
"""

import argparse
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import bizcard  # noqa: E402
import bizcard.y4m  # noqa: E402

IMAGE_SUFFIXES = {".png", ".jpg", ".jpeg", ".bmp", ".pgm", ".ppm", ".tif", ".tiff", ".gif"}
COLOURS = {True: "#2e9d4a", False: "#c9ced6", None: "white"}
Y4M_MAGIC = b"YUV4MPEG2"


class SourceError(Exception):
    """A source that cannot be plotted, with the reason to print."""


def grey_image(path: pathlib.Path):
    from PIL import Image, UnidentifiedImageError

    try:
        with Image.open(path) as image:
            return np.asarray(image.convert("L"))
    except UnidentifiedImageError:
        raise SourceError(f"{path}: neither a YUV4MPEG2 stream nor an image Pillow reads") from None
    except OSError as e:
        raise SourceError(f"{path}: cannot read the image ({e})") from e


def frames_of(source: pathlib.Path):
    if source.is_dir():
        paths = sorted(p for p in source.iterdir() if p.suffix.lower() in IMAGE_SUFFIXES)
        if not paths:
            raise SourceError(f"{source}: no images in this folder")
        for path in paths:
            yield grey_image(path)
        return
    with open(source, "rb") as f:
        is_stream = f.read(len(Y4M_MAGIC)) == Y4M_MAGIC
    if not is_stream:
        yield grey_image(source)
        return
    try:
        yield from bizcard.y4m.read_frames(source)
    except bizcard.y4m.Y4mError as e:
        raise SourceError(f"{source}: {e}") from e


def figure(records, title):
    index = np.array([r.index for r in records])

    def series(get):
        return np.array([np.nan if v is None else v for v in map(get, records)], float)

    coverage = series(lambda r: r.presence.coverage_percent)
    changed = series(lambda r: r.change.changed_percent if r.change else None)
    differing = series(lambda r: r.still.changed_percent if r.still else None)

    fig, (top, bands) = plt.subplots(
        2, 1, figsize=(7.5, 4.6), sharex=True, gridspec_kw={"height_ratios": [3.2, 1]}
    )
    lines = [
        ("card coverage", coverage, bizcard.PRESENCE_PERCENT, "#1f5fa8", "card from"),
        ("changed places", changed, bizcard.CHANGE_PERCENT, "#d4731c", "changed from"),
        ("differing places, right half", differing, bizcard.STILL_PERCENT, "#7b3fa0",
         "still up to"),
    ]
    for label, values, limit, colour, word in lines:
        top.plot(index, values, "o-", color=colour, label=label, markersize=4)
        top.axhline(limit, color=colour, linestyle="--", linewidth=1)
        top.annotate(f"{word} {limit} %", (1.0, limit), xycoords=("axes fraction", "data"),
                     xytext=(4, 0), textcoords="offset points", va="center", fontsize=8,
                     color=colour)
    # Judged without coverage: the analysis stopped before the boxes (too little contrast,
    # no shapes), which is no card.
    early = np.array([r.presence.answer is False and r.presence.coverage_percent is None
                      for r in records])
    if early.any():
        top.plot(index[early], np.zeros(early.sum()), "x", color="#1f5fa8", markersize=7,
                 label="no coverage: stopped early, no card", clip_on=False)
    highest = np.nanmax(np.concatenate([coverage, changed, differing, [bizcard.CHANGE_PERCENT]]))
    top.set_ylabel("% of the examined places")
    top.set_ylim(0, highest * 1.55)
    top.grid(True, alpha=0.3)
    top.legend(loc="upper right", fontsize=8, framealpha=0.9)
    top.set_title(title, fontsize=10)

    rows = [("in", 0), ("change", 1), ("still", 2)]
    for name, column in rows:
        y = len(rows) - 1 - column
        for r in records:
            answer = r.answers[column]
            bands.add_patch(plt.Rectangle((r.index - 0.5, y - 0.4), 1, 0.8,
                                          facecolor=COLOURS[answer], edgecolor="#8a9099",
                                          linewidth=0.6, hatch=None if answer is not None
                                          else "//"))
    bands.set_yticks([len(rows) - 1 - c for _, c in rows], [n for n, _ in rows])
    bands.set_ylim(-0.6, len(rows) - 0.4)
    bands.set_xlim(index.min() - 0.5, index.max() + 0.5)
    bands.set_xlabel("frame")
    bands.set_xticks(index if len(index) <= 30 else bands.get_xticks())
    handles = [plt.Rectangle((0, 0), 1, 1, facecolor=COLOURS[a], edgecolor="#8a9099",
                             hatch=None if a is not None else "//") for a in COLOURS]
    bands.legend(handles, ["yes", "no", "no answer"], loc="upper left",
                 bbox_to_anchor=(1.0, 1.0), fontsize=8, frameon=False)
    fig.tight_layout()
    return fig


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source", type=pathlib.Path, help="a .y4m file or a folder of images")
    parser.add_argument("-o", "--output", type=pathlib.Path, default=pathlib.Path("figures.png"),
                        help="the PNG to write (default figures.png)")
    parser.add_argument("--title", help="the plot's title (default: the source's name)")
    parser.add_argument("--dpi", type=int, default=90)
    args = parser.parse_args(argv)
    if not args.source.exists():
        parser.error(f"{args.source}: no such file or folder")

    try:
        records = list(bizcard.watch(frames_of(args.source)))
    except SourceError as e:
        sys.exit(f"{parser.prog}: {e}")
    except (OSError, ValueError) as e:  # a folder being unreadable, frames of two sizes, ...
        sys.exit(f"{parser.prog}: {args.source}: {e}")
    if not records:
        sys.exit(f"{parser.prog}: {args.source}: no frames")
    fig = figure(records, args.title or f"{args.source.name}: {len(records)} frames")
    fig.savefig(args.output, dpi=args.dpi)
    for r in records:
        print(r)
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
