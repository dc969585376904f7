"""Runs the capture trigger over a clip and saves every card it was ready for, straightened.

    python trigger_capture.py CLIP.y4m [-o cards] [--fps RATE] [--settle-ms 300]
                              [--long-side 856]

with the python of the environment bizcard is installed in (see the README's Python section).

CLIP is a YUV4MPEG2 stream (any video becomes one through
`ffmpeg -i clip.mp4 -f yuv4mpegpipe -pix_fmt gray clip.y4m`; mono, 420 and the other 8-bit
layouts bizcard.y4m reads). Every frame goes through one bizcard.Trigger, as a scanner host's
capture loop would feed it, at the time its rate gives it: frame i at i * 1000 / rate
milliseconds, rounded down, the rate being the stream's F tag or --fps, which overrides it
(as the tool's `watch --trigger` times frames). Each frame the trigger is ready for (once per
card laid down and left to lie) has its card cropped and straightened as crop_card.py does,
to --long-side pixels across, and saved as OUT/card-NNNNNN.png, NNNNNN the frame's index;
one line a saved card goes to the standard output.

Exit status: 0 a card was saved; 1 the trigger was ready for no card; 2 the clip cannot be
read, has no usable rate, holds frames of a size the trigger cannot judge, or a crop cannot
be saved.
"""

import argparse
import fractions
import pathlib
import re
import sys

import bizcard
import bizcard.y4m

# crop_card.py lies beside this file (Python puts a script's folder on its path).
import crop_card

#: The fastest and slowest rates that give frame times, as the tool takes them: faster, two
#: frames could share a millisecond; slower than a frame an hour is no camera's.
MAX_FRAMES_PER_SECOND = 1000
MAX_FRAME_PERIOD_MS = 3_600_000
#: A rate's terms, reduced, have at most nine digits, as the F tag's.
MAX_RATE_TERM = 999_999_999
#: The longest settle time a trigger takes (a C int of milliseconds).
MAX_SETTLE_MS = 2**31 - 1
_RATE_TEXT = re.compile(r"(\d+):(\d+)|\d+(\.\d*)?|\.\d+")


class CaptureError(Exception):
    """A clip that cannot be run, with the reason to print and the exit status."""

    def __init__(self, message: str, status: int = 2) -> None:
        super().__init__(message)
        self.status = status


def rate_problem(rate: "tuple[int, int]") -> str:
    """"" when frames at `rate` (numerator, denominator frames a second) have times; else why
    not."""
    numerator, denominator = rate
    if numerator <= 0 or denominator <= 0:
        return "no frame rate"
    if numerator > MAX_FRAMES_PER_SECOND * denominator:
        return (f"{numerator}:{denominator} frames a second is faster than "
                f"{MAX_FRAMES_PER_SECOND}: two frames would share a millisecond")
    if 1000 * denominator > MAX_FRAME_PERIOD_MS * numerator:
        return (f"{numerator}:{denominator} frames a second is slower than one frame in "
                f"{MAX_FRAME_PERIOD_MS // 1000} seconds")
    return ""


def parse_rate(text: str) -> "tuple[int, int]":
    """--fps as given: a plain decimal ("25", "29.97") or NUM:DEN ("30000:1001"), reduced.
    Raises ValueError for anything else, or a rate that gives no frame times."""
    found = _RATE_TEXT.fullmatch(text)
    if not found:
        raise ValueError(f"not a frame rate: {text!r} (25, 29.97 or 30000:1001)")
    if found.group(1) is not None:
        if int(found.group(2)) == 0:
            raise ValueError(f"not a frame rate: {text!r} (the denominator is 0)")
        rate = fractions.Fraction(int(found.group(1)), int(found.group(2)))
    else:
        rate = fractions.Fraction(text)
    terms = (rate.numerator, rate.denominator)
    if max(terms) > MAX_RATE_TERM:
        raise ValueError(f"frame rate {text!r} has too many digits")
    problem = rate_problem(terms)
    if problem:
        raise ValueError(problem)
    return terms


def frame_time_ms(index: int, rate: "tuple[int, int]") -> int:
    """The time of frame `index` at `rate`: index * 1000 / rate ms, rounded down, from the
    index alone so that no rounding adds up over a long clip."""
    numerator, denominator = rate
    return index * 1000 * denominator // numerator


def open_clip(path: pathlib.Path) -> bizcard.y4m.Y4mReader:
    try:
        return bizcard.y4m.read_frames(path)
    except FileNotFoundError:
        raise CaptureError(f"{path}: no such file") from None
    except bizcard.y4m.Y4mError as e:
        raise CaptureError(f"{path}: {e}") from None
    except OSError as e:
        raise CaptureError(f"{path}: cannot read ({e.strerror})") from None


def run(clip: pathlib.Path, output: pathlib.Path, fps: "tuple[int, int] | None",
        settle_ms: int, long_side: int) -> int:
    """Feeds the clip to a trigger and saves each ready card; returns how many were saved."""
    from PIL import Image

    reader = open_clip(clip)
    with reader:
        rate = fps or reader.frame_rate
        if rate is None:
            raise CaptureError(f"{clip}: no frame rate: give --fps (the stream has no F tag, "
                               "or F0:0)")
        problem = rate_problem(rate)
        if problem:
            raise CaptureError(f"{clip}: {problem}; give --fps")
        output.mkdir(parents=True, exist_ok=True)
        trigger = bizcard.Trigger(settle_ms=settle_ms)
        saved = 0
        index = -1
        try:
            for index, frame in enumerate(reader):
                result = trigger.feed(frame, frame_time_ms(index, rate))
                if result.status is not bizcard.Status.JUDGED:
                    raise CaptureError(f"{clip}: frames of {reader.width} x {reader.height}: "
                                       f"{result.status.text}")
                if not result.ready:
                    continue
                card = result.card
                cropped = crop_card.crop(frame, card.corners, long_side, card.proportion)
                target = output / f"card-{index:06d}.png"
                try:
                    Image.fromarray(cropped).save(target)
                except OSError as e:
                    raise CaptureError(f"cannot save {target}: {e}") from e
                saved += 1
                print(f"frame {index} at {result.time_ms} ms: card of score {card.score:.2f} "
                      f"-> {target} ({cropped.shape[1]} x {cropped.shape[0]})")
        except bizcard.y4m.Y4mError as e:
            raise CaptureError(f"{clip}: {e}") from None
    if saved == 0:
        raise CaptureError(f"{clip}: no card was ready in {index + 1} frames", 1)
    return saved


def rate_argument(text: str) -> "tuple[int, int]":
    try:
        return parse_rate(text)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def settle_argument(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a whole number of milliseconds: {text!r}") \
            from None
    if not 0 <= value <= MAX_SETTLE_MS:
        raise argparse.ArgumentTypeError(f"must be 0 to {MAX_SETTLE_MS}, got {value}")
    return value


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("clip", type=pathlib.Path, help="a YUV4MPEG2 stream (.y4m)")
    parser.add_argument("-o", "--output", type=pathlib.Path, default=pathlib.Path("cards"),
                        help="the folder for the crops, made as needed (default: cards)")
    parser.add_argument("--fps", type=rate_argument, metavar="RATE",
                        help="frames a second (25, 29.97, 30000:1001); overrides the F tag")
    parser.add_argument("--settle-ms", type=settle_argument, default=bizcard.TRIGGER_SETTLE_MS,
                        help="how long a card lies still before it is taken "
                             f"(default {bizcard.TRIGGER_SETTLE_MS})")
    parser.add_argument("--long-side", type=crop_card.long_side_argument,
                        default=crop_card.DEFAULT_LONG_SIDE,
                        help=f"crop pixels across (default {crop_card.DEFAULT_LONG_SIDE})")
    args = parser.parse_args(argv)
    try:
        run(args.clip, args.output, args.fps, args.settle_ms, args.long_side)
    except CaptureError as e:
        print(f"trigger_capture: {e}", file=sys.stderr)
        return e.status
    return 0


if __name__ == "__main__":
    sys.exit(main())
