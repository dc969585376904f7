"""Business-card presence, change and stillness tests, a card locator, a motion measure and
a capture trigger on numpy frames.

The questions of the bizcard analysis library, with the figures behind every answer::

    import numpy as np
    import bizcard

    frame = np.asarray(PIL.Image.open("card.png").convert("L"))
    r = bizcard.presence(frame)
    r.answer            # True, False, or None when the frame cannot be judged
    r.status            # bizcard.Status.JUDGED, TOO_SHORT, ...
    r.coverage_percent  # the accepted boxes' share of the examined area (5 % needed)

    c = bizcard.change(current, previous)   # changed: c.changed_percent >= 7
    s = bizcard.still(current, previous)    # still: s.changed_percent <= 2

    for record in bizcard.watch(frames):    # a capture program's loop
        print(record.index, record.answers)    # (True, False, True): in, change, still

    found = bizcard.locate(frame)           # where the cards lie, anywhere in the frame
    for card in found.cards:                # best score first
        card.corners                        # (4, 2): x, y clockwise from the top-left one

    m = bizcard.motion(current, previous)   # what moved, beyond the noise and the lighting
    m.moved, m.steady, m.regions            # regions: Rect(left, top, right, bottom), pixels

    trigger = bizcard.Trigger()             # when to take the picture
    for time_ms, frame in camera:
        if trigger.feed(frame, time_ms).ready:  # once per card laid down and steady
            ...

A frame is a 2-D ``uint8`` array, ``(height, width)``, 0 black and 255 white. Views work as
they are: slices, every other column, rows in reverse, padded rows; their pixels are read in
place. Layouts the library cannot address (columns in reverse, Fortran order) are copied
once into packed rows, and only when the library reads frames of their size: a frame it
refuses (too short, too wide) is answered from its shape alone. ``presence``, ``change`` and
``still`` examine only the scan band: the middle ``BAND_ROWS`` (938) rows. ``locate``,
``motion`` and ``Trigger`` take the whole frame, of any size from ``LOCATE_MIN_SIDE`` (64) a
side up to the locator's caps.

The calls release the GIL: threads analyse frames in parallel. The library keeps no state;
a ``Trigger`` keeps its own, and serialises the calls on it.
Nothing is written to disk unless ``dumps`` names an existing directory; the library never
creates one.
"""

from __future__ import annotations

import enum
import errno
import math
import numbers
import operator
import os
import stat
from dataclasses import dataclass, field
from typing import Any, Iterable, Iterator, Mapping, NamedTuple, Optional, Union

import numpy as np
import numpy.typing as npt

from . import _core, y4m

# Real names, not only for type checkers: typing.get_type_hints resolves the annotations
# below at run time.
#: A frame: a 2-D uint8 array, (height, width).
Frame = npt.NDArray[np.uint8]
#: Where the diagnostic bitmaps go: an existing directory, or None for none.
DumpDirectory = Union[str, bytes, os.PathLike, None]

__all__ = [
    "presence",
    "change",
    "still",
    "watch",
    "locate",
    "motion",
    "Trigger",
    "PresenceResult",
    "CompareResult",
    "WatchRecord",
    "LocateResult",
    "Card",
    "MotionResult",
    "Rect",
    "TriggerResult",
    "Box",
    "Geometry",
    "Window",
    "Status",
    "PresenceOutcome",
    "CompareOutcome",
    "Screening",
    "DumpFailure",
    "Miss",
    "TriggerState",
    "LIMITS",
    "PRESENCE_PERCENT",
    "CHANGE_PERCENT",
    "STILL_PERCENT",
    "BAND_ROWS",
    "LOCATE_MIN_SIDE",
    "MAX_CARDS",
    "LOCATE_MIN_AREA_SHARE",
    "LOCATE_MAX_AREA_SHARE",
    "LOCATE_MIN_PROPORTION",
    "LOCATE_MAX_PROPORTION",
    "LOCATE_MIN_SCORE",
    "MAX_MOTION_REGIONS",
    "MOTION_SHAKE_PIXELS",
    "MOTION_NOISE_FACTOR",
    "MOTION_MIN_REGION_SHARE",
    "MOTION_DRIFT_TOLERANCE",
    "TRIGGER_SETTLE_MS",
    "library_version",
    "Frame",
    "DumpDirectory",
    "y4m",
    "__version__",
]


def __dir__() -> list[str]:
    # What the package offers, not the helpers it imports (os, dataclass, Optional, ...).
    return sorted(__all__)

__version__: str = _core.version()

#: The analysis header's BIZCARD_* limits, by name without the prefix.
LIMITS: dict[str, int] = _core.limits()
#: A card is present when the accepted boxes cover at least this share (%) of the inner area.
PRESENCE_PERCENT: int = LIMITS["PRESENCE_PERCENT"]
#: The picture changed when at least this share (%) of the compared places changed.
CHANGE_PERCENT: int = LIMITS["CHANGE_PERCENT"]
#: The picture stands still when at most this share (%) of the compared places differ.
STILL_PERCENT: int = LIMITS["STILL_PERCENT"]
#: Rows of the scan band; shorter frames cannot be judged.
BAND_ROWS: int = LIMITS["BAND_ROWS"]
#: The locator refuses frames narrower or lower than this (its caps are in LIMITS).
LOCATE_MIN_SIDE: int = LIMITS["LOCATE_MIN_SIDE"]
#: The locator reports this many cards of a frame at most.
MAX_CARDS: int = LIMITS["MAX_CARDS"]

_LOCATE_DEFAULTS: dict[str, float] = _core.locate_defaults()
#: ``locate``'s defaults: a card covers at least this share of the frame's area ...
LOCATE_MIN_AREA_SHARE: float = _LOCATE_DEFAULTS["min_area_share"]
#: ... and at most this share;
LOCATE_MAX_AREA_SHARE: float = _LOCATE_DEFAULTS["max_area_share"]
#: its long side over its short side is at least this ...
LOCATE_MIN_PROPORTION: float = _LOCATE_DEFAULTS["min_proportion"]
#: ... and at most this;
LOCATE_MAX_PROPORTION: float = _LOCATE_DEFAULTS["max_proportion"]
#: and a candidate scoring this or more is a card.
LOCATE_MIN_SCORE: float = _LOCATE_DEFAULTS["min_score"]

#: The motion measure reports this many moved regions of a pair at most.
MAX_MOTION_REGIONS: int = LIMITS["MAX_MOTION_REGIONS"]
#: A shift of the whole picture by up to this many pixels is not motion.
MOTION_SHAKE_PIXELS: int = LIMITS["MOTION_SHAKE_PIXELS"]
_MOTION_DEFAULTS: dict[str, float] = _core.motion_defaults()
#: ``motion``'s defaults: a place moved when its difference is more than this many times
#: what the noise explains;
MOTION_NOISE_FACTOR: float = _MOTION_DEFAULTS["noise_factor"]
#: a region smaller than this share of the examined area is noise;
MOTION_MIN_REGION_SHARE: float = _MOTION_DEFAULTS["min_region_share"]
#: and steady allows a brightness shift of this many grey levels.
MOTION_DRIFT_TOLERANCE: float = _MOTION_DEFAULTS["drift_tolerance"]
#: ``Trigger``'s default: a card lies steady this long (milliseconds) before it is ready.
TRIGGER_SETTLE_MS: int = LIMITS["TRIGGER_SETTLE_MS"]


def library_version() -> str:
    """The version of the analysis library compiled into this package."""
    return _core.version()


#: The presentation types that format an enum's number rather than its name.
_NUMBER_FORMATS = "bcdoxXn"


class _NamedEnum(enum.IntEnum):
    """An IntEnum that prints as its name (``JUDGED``), where ``str`` of an IntEnum gives
    its number from Python 3.11 on; ``int()`` and ``repr`` still give the number."""

    def __str__(self) -> str:
        return self.name

    def __format__(self, how: str) -> str:
        # f"{status:d}" and the like format the number; f"{status}", f"{status:>12}" the name.
        if how and how[-1] in _NUMBER_FORMATS:
            return format(int(self), how)
        return format(self.name, how)


class Status(_NamedEnum):
    """Whether an answer stands, or why the frame could not be judged."""

    UNFILLED = 0  #: never returned: a record no call has filled
    JUDGED = 1  #: the answer stands
    NULL_FRAME = 2  #: no pixels (never from this package: arrays always have them)
    TOO_SHORT = 3  #: fewer than 938 rows
    TOO_NARROW = 4  #: fewer than 2 columns; for presence, 85 or fewer
    TOO_WIDE = 5  #: (width + 2) / 4 above 65536
    BAD_LAYOUT = 6  #: never from this package: it copies layouts the library cannot read
    SIZE_MISMATCH = 7  #: never from this package: mismatched shapes raise ValueError
    NO_MEMORY = 8  #: the call's working memory could not be obtained
    NOTHING_COMPARED = 9  #: the comparison window holds no place (frame too narrow)
    BAD_RECORD = 10  #: never from this package: invalid options raise ValueError
    FRAME_TOO_SMALL = 11  #: locate: fewer than 64 rows or columns
    FRAME_TOO_LARGE = 12  #: locate: wider than 262145, taller than 65536, or over 2**28 pixels
    BAD_AREA = 13  #: never from this package: an area outside the frame raises ValueError
    TIME_NOT_FORWARD = 14  #: never from this package: Trigger.feed raises ValueError
    BUFFER_TOO_SMALL = 15  #: never from this package: a Trigger sizes its own buffer

    @property
    def text(self) -> str:
        """The library's sentence for this status."""
        return _core.status_text(int(self))


class DumpFailure(_NamedEnum):
    """Why the first diagnostic bitmap of a call that could not be written failed; the same
    on every system."""

    OK = 0  #: no bitmap failed
    NO_FOLDER = 1  #: the dump directory does not exist
    NOT_A_FOLDER = 2  #: something other than a directory has its name
    PATH_TOO_LONG = 3  #: the directory's path with the file name is too long
    REFUSED = 4  #: the name holds a link, a FIFO, a device, a directory, another user's file
    DENIED = 5  #: the system denied access to the directory or the file
    NO_SPACE = 6  #: the disk, a quota or the file size limit is full
    WRITE_FAILED = 7  #: a write, setting the length or closing failed

    @property
    def text(self) -> str:
        """The library's sentence for this reason."""
        return _core.dump_text(int(self))


class PresenceOutcome(_NamedEnum):
    """How far the presence analysis got."""

    NOT_STARTED = 0  #: refused before reading: see the status
    NO_MEMORY = 1  #: the working planes could not be obtained
    CONTRAST_FAILED = 2  #: too little contrast: no card
    NO_COMPONENT_SET = 3  #: labelling gave up (no candidates, too many shapes, no memory)
    INNER_AREA_TOO_SMALL = 4  #: the area inside the labelling margin is too small to judge
    NO_COMPONENTS = 5  #: the edge map held no shape: no card
    NONE_ACCEPTED = 6  #: no shape passed screening: no card
    MAP_REFUSED = 7  #: judged, but the component picture (a dump) could not be made
    FULL_COURSE = 8  #: judged, every stage ran


class CompareOutcome(_NamedEnum):
    """How far a comparison got."""

    NOT_STARTED = 0  #: refused before reading: see the status
    NO_MEMORY = 1  #: the working planes could not be obtained
    NOTHING_COMPARED = 2  #: the window held no place
    JUDGED = 3  #: changed places counted against compared ones


class Screening(_NamedEnum):
    """The first screening condition a component failed (ACCEPTED when it passed)."""

    ACCEPTED = 0  #: passed every condition
    NOT_SCREENED = 1  #: screening did not run (inner area too small)
    TOO_THIN = 2  #: box narrower or lower than 3 cells
    TOO_SMALL = 3  #: box area below 20 cells
    SPANS_VIEW = 4  #: wider than 50 % and taller than 80 % of the inner area
    TOO_LARGE = 5  #: box area above 70 % of the inner area
    TOO_TALL = 6  #: box height above twice its width
    TOO_SPARSE = 7  #: its cells fill less than 30 % of the box
    TOO_SOLID = 8  #: its cells fill 95 % of the box or more


class Miss(_NamedEnum):
    """Why the locator's best candidate is no card (NONE when a card was found, or when the
    frame was not judged)."""

    NONE = 0  #: a card was found, or the frame was not judged
    NOT_FOUR_SIDES = 1  #: no outline of four straight sides was found
    TOO_SMALL = 2  #: four sides, but a smaller share of the frame than min_area_share
    TOO_LARGE = 3  #: four sides, but a larger share of the frame than max_area_share
    WRONG_PROPORTION = 4  #: four sides, but outside the proportion range
    LOW_CONTRAST = 5  #: an outline too faint against the picture's noise
    LOW_SCORE = 6  #: a card's size and shape, but its sides fall short of min_score


class TriggerState(_NamedEnum):
    """What a capture trigger makes of a frame (``TriggerResult.state``)."""

    NONE = 0  #: no state: the frame was not judged
    EMPTY = 1  #: no card is located and nothing moves
    MOVING = 2  #: something moves (a hand, a card being laid down or taken up)
    SETTLING = 3  #: a card lies steady, for less than the settle time
    READY = 4  #: the card has lain steady for the settle time: take the picture; once a placement
    HOLDING = 5  #: ready has fired and that card still lies there
    LEFT = 6  #: the card that fired moved or left, or a card was added: armed again

    @property
    def text(self) -> str:
        """The library's sentence for this state."""
        return _core.trigger_state_text(int(self))


class Geometry(NamedTuple):
    """Where the scan band lies and how large the grid is, from the frame's size alone."""

    frame_width: int
    frame_height: int
    band_top: int  #: first frame row of the band: (height - 938) >> 1
    band_rows: int  #: 938
    grid_width: int  #: w = (width + 2) // 4
    grid_height: int  #: 235


class Window(NamedTuple):
    """The places a comparison looked at, in grid cells, bounds inclusive."""

    first_row: int
    last_row: int
    first_column: int
    last_column: int


class Box(NamedTuple):
    """One component of the edge map, in grid cells (bounds inclusive).

    Cell (row r, column c) stands for the 4 x 4 frame pixels from
    (band_top + 4 r, 1 + 4 c).

    Two measures of its size: ``width``, ``height`` and ``area`` count the cells the box
    covers, its bounds included (``right - left + 1``); ``screened_width``,
    ``screened_height`` and ``screened_area`` are the header's (``right - left``, between
    the centres of its outermost cells), the ones screening compares with its limits and
    ``accepted_area`` adds up. A box of one cell has area 1 and screened area 0.
    """

    left: int
    top: int
    right: int
    bottom: int
    cell_count: int  #: edge cells in the component
    accepted: bool  #: screening accepted it
    screening: Screening  #: why it was rejected (ACCEPTED when it was not)

    @property
    def width(self) -> int:
        """Columns the box covers: right - left + 1 (one more than screened_width)."""
        return self.right - self.left + 1

    @property
    def height(self) -> int:
        """Rows the box covers: bottom - top + 1 (one more than screened_height)."""
        return self.bottom - self.top + 1

    @property
    def area(self) -> int:
        """Cells the box covers: width * height (not the header's box area; see
        screened_area)."""
        return self.width * self.height

    @property
    def screened_width(self) -> int:
        """The header's box width, right - left, as screening measures it."""
        return self.right - self.left

    @property
    def screened_height(self) -> int:
        """The header's box height, bottom - top, as screening measures it."""
        return self.bottom - self.top

    @property
    def screened_area(self) -> int:
        """The header's box area, screened_width * screened_height: what screening compares
        with its limits, and what accepted_area sums over the accepted boxes."""
        return self.screened_width * self.screened_height

    def to_dict(self) -> dict[str, Any]:
        d = self._asdict()
        d["screening"] = self.screening.name
        return d


def _answer(status: int, answer: int) -> Optional[bool]:
    return bool(answer) if status == Status.JUDGED else None


def _percent(part: int, whole: int) -> Optional[float]:
    return 100.0 * part / whole if whole > 0 else None


def _plain(value: Any) -> Any:
    """JSON-ready: enums by name, named tuples and results as dicts."""
    if isinstance(value, enum.Enum):
        return value.name
    if hasattr(value, "to_dict"):
        return value.to_dict()
    if isinstance(value, tuple) and hasattr(value, "_asdict"):
        return {k: _plain(v) for k, v in value._asdict().items()}
    if isinstance(value, (list, tuple)):
        return [_plain(v) for v in value]
    return value


def _format_percent(value: Optional[float]) -> str:
    return "-" if value is None else f"{value:.2f} %"


@dataclass(eq=True)
class PresenceResult:
    """What ``presence`` found: the answer and every figure behind it.

    Figures the analysis did not reach keep the library's values: -1 for the contrast and
    threshold figures, 0 for the component figures (see ``outcome``).
    """

    answer: Optional[bool]  #: card present; None when not judged (see ``status``)
    status: Status
    outcome: PresenceOutcome  #: how far the analysis got
    geometry: Optional[Geometry]  #: None when the frame was refused before reading
    histogram_total: int  #: neighbour differences counted
    contrast_first: int  #: lowest non-empty bin of their histogram
    contrast_last: int  #: highest non-empty bin
    contrast_tail: int  #: the bin where the strongest 5 % begin
    contrast_span: int  #: last - first: must exceed 60
    contrast_needed: int  #: contrast_tail must reach this bin
    selected_bin: int  #: the valley chosen in the scaled histogram
    threshold: int  #: the edge map's threshold
    turning_points: list[int] = field(default_factory=list)  #: the threshold's peaks and valleys
    component_count: int = 0  #: components labelled
    components: list[Box] = field(default_factory=list)  #: every component's Box
    accepted_count: int = 0  #: components screening accepted
    accepted_area: int = 0  #: the accepted boxes' area, in cells
    inner_area: int = 0  #: (w - 20) * 215: the area the coverage is taken of
    dumps_written: int = 0  #: bitmaps written
    dumps_failed: int = 0  #: bitmaps that could not be written
    dump_failure: DumpFailure = DumpFailure.OK  #: why the first bitmap that failed failed

    #: The coverage a card needs, in percent.
    limit_percent = PRESENCE_PERCENT

    @property
    def coverage_percent(self) -> Optional[float]:
        """accepted_area / inner_area in percent; None before components were counted."""
        return _percent(self.accepted_area, self.inner_area)

    @classmethod
    def _from_core(cls, d: dict) -> "PresenceResult":
        outcome = PresenceOutcome(d["outcome"])
        return cls(
            answer=_answer(d["status"], d["answer"]),
            status=Status(d["status"]),
            outcome=outcome,
            geometry=None if outcome == PresenceOutcome.NOT_STARTED else Geometry(*d["geometry"]),
            histogram_total=d["histogram_total"],
            contrast_first=d["contrast_first"],
            contrast_last=d["contrast_last"],
            contrast_tail=d["contrast_tail"],
            contrast_span=d["contrast_span"],
            contrast_needed=d["contrast_needed"],
            selected_bin=d["selected_bin"],
            threshold=d["threshold"],
            turning_points=d["turning_points"],
            component_count=d["component_count"],
            components=[
                Box(left, top, right, bottom, cells, bool(accepted), Screening(screening))
                for left, top, right, bottom, cells, accepted, screening in d["boxes"]
            ],
            accepted_count=d["accepted_count"],
            accepted_area=d["accepted_area"],
            inner_area=d["inner_area"],
            dumps_written=d["dumps_written"],
            dumps_failed=d["dumps_failed"],
            dump_failure=DumpFailure(d["dump_failure"]),
        )

    def to_dict(self) -> dict[str, Any]:
        """Plain data (enums by name), ready for ``json.dumps``."""
        d = {k: _plain(getattr(self, k)) for k in self.__dataclass_fields__}
        d["coverage_percent"] = self.coverage_percent
        d["limit_percent"] = self.limit_percent
        return d

    def __repr__(self) -> str:
        grid = f"{self.geometry.grid_width}x{self.geometry.grid_height}" if self.geometry else "-"
        return (
            f"PresenceResult(answer={self.answer}, status={self.status.name}, "
            f"outcome={self.outcome.name}, grid={grid}, "
            f"components={self.component_count} ({self.accepted_count} accepted), "
            f"coverage={_format_percent(self.coverage_percent)} "
            f"(needs {self.limit_percent} %))"
        )


@dataclass(eq=True)
class CompareResult:
    """What ``change`` or ``still`` found: the answer and the places behind it."""

    kind: str  #: "change" or "still"
    answer: Optional[bool]  #: changed (change) / still (still); None when not judged
    status: Status
    outcome: CompareOutcome  #: how far the comparison got
    geometry: Optional[Geometry]  #: None when refused before reading
    window: Optional[Window]  #: the places compared; None when refused before reading
    changed: int  #: places whose horizontal gradients differ by more than 10
    compared: int  #: places in the window
    dumps_written: int = 0  #: bitmaps written
    dumps_failed: int = 0  #: bitmaps that could not be written
    dump_failure: DumpFailure = DumpFailure.OK  #: why the first bitmap that failed failed

    @property
    def limit_percent(self) -> int:
        """At least this share changed is a change; at most this share is still."""
        return CHANGE_PERCENT if self.kind == "change" else STILL_PERCENT

    @property
    def changed_percent(self) -> Optional[float]:
        """changed / compared in percent; None when nothing was compared."""
        return _percent(self.changed, self.compared)

    @classmethod
    def _from_core(cls, kind: str, d: dict) -> "CompareResult":
        outcome = CompareOutcome(d["outcome"])
        started = outcome != CompareOutcome.NOT_STARTED
        return cls(
            kind=kind,
            answer=_answer(d["status"], d["answer"]),
            status=Status(d["status"]),
            outcome=outcome,
            geometry=Geometry(*d["geometry"]) if started else None,
            window=Window(*d["window"]) if started else None,
            changed=d["changed"],
            compared=d["compared"],
            dumps_written=d["dumps_written"],
            dumps_failed=d["dumps_failed"],
            dump_failure=DumpFailure(d["dump_failure"]),
        )

    def to_dict(self) -> dict[str, Any]:
        """Plain data (enums by name), ready for ``json.dumps``."""
        d = {k: _plain(getattr(self, k)) for k in self.__dataclass_fields__}
        d["changed_percent"] = self.changed_percent
        d["limit_percent"] = self.limit_percent
        return d

    def __repr__(self) -> str:
        word = "at least" if self.kind == "change" else "at most"
        return (
            f"CompareResult(kind={self.kind!r}, answer={self.answer}, "
            f"status={self.status.name}, outcome={self.outcome.name}, "
            f"changed={self.changed} of {self.compared} = "
            f"{_format_percent(self.changed_percent)} ({word} {self.limit_percent} %))"
        )


@dataclass(eq=True)
class WatchRecord:
    """One frame of ``watch``: its presence result and the comparisons with the frame before.

    ``change`` and ``still`` are None where there is no frame before to compare with: the
    first frame, or a frame after one that was refused before reading.
    """

    index: int
    presence: PresenceResult
    change: Optional[CompareResult]
    still: Optional[CompareResult]

    @property
    def answers(self) -> tuple[Optional[bool], Optional[bool], Optional[bool]]:
        """(present, changed, still): True, False or None each, as the tool's watch prints."""
        return (
            self.presence.answer,
            self.change.answer if self.change is not None else None,
            self.still.answer if self.still is not None else None,
        )

    def to_dict(self) -> dict[str, Any]:
        """Plain data, ready for ``json.dumps``."""
        return {
            "index": self.index,
            "presence": self.presence.to_dict(),
            "change": None if self.change is None else self.change.to_dict(),
            "still": None if self.still is None else self.still.to_dict(),
        }

    def __repr__(self) -> str:
        def answer(name: str, result: Optional[Union[PresenceResult, CompareResult]]) -> str:
            return f"{name}=None" if result is None else f"{name}.answer={result.answer}"

        return (
            f"WatchRecord(index={self.index}, {answer('presence', self.presence)}, "
            f"{answer('change', self.change)}, {answer('still', self.still)})"
        )


class Card:
    """One card the locator found.

    Coordinates are frame pixels, x to the right and y down, the frame covering
    [0, width] x [0, height]: pixel (row r, column c) is the square from (c, r) to
    (c + 1, r + 1). ``corners`` run clockwise as seen on the screen, starting at the corner
    nearest the frame's top-left; for a card cut by the frame's edge they are where its
    sides meet and may lie outside the frame.
    """

    __slots__ = ("corners", "score", "long_side", "short_side", "cut", "covered")

    corners: npt.NDArray[np.float64]  #: (4, 2) read-only: rows of (x, y)
    score: float  #: 0 to 1: how surely this is a card
    long_side: float  #: the mean length of the two longer opposite sides, pixels
    short_side: float  #: the same for the two shorter ones
    cut: bool  #: the frame's edge cuts the card
    covered: bool  #: part of its outline is hidden (a finger, another card)

    def __init__(self, corners: Any, score: float, long_side: float, short_side: float,
                 cut: bool, covered: bool) -> None:
        points = np.array(corners, dtype=np.float64)
        if points.shape != (4, 2):
            raise ValueError(f"corners must be 4 points (x, y), got shape {points.shape}")
        points.setflags(write=False)
        self.corners = points
        self.score = float(score)
        self.long_side = float(long_side)
        self.short_side = float(short_side)
        self.cut = bool(cut)
        self.covered = bool(covered)

    @property
    def proportion(self) -> float:
        """long_side / short_side (inf for a card with no short side)."""
        return self.long_side / self.short_side if self.short_side > 0 else math.inf

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Card):
            return NotImplemented
        return (np.array_equal(self.corners, other.corners)
                and (self.score, self.long_side, self.short_side, self.cut, self.covered)
                == (other.score, other.long_side, other.short_side, other.cut, other.covered))

    __hash__ = None  # type: ignore[assignment]  # equal by value, and mutable in its fields

    def to_dict(self) -> dict[str, Any]:
        """Plain data, ready for ``json.dumps``: corners as [[x, y], ...]."""
        return {
            "corners": self.corners.tolist(),
            "score": self.score,
            "long_side": self.long_side,
            "short_side": self.short_side,
            "cut": self.cut,
            "covered": self.covered,
        }

    def __repr__(self) -> str:
        corners = ", ".join(f"({x:.2f}, {y:.2f})" for x, y in self.corners)
        flags = "".join(f", {name}=True" for name in ("cut", "covered") if getattr(self, name))
        return (
            f"Card(score={self.score:.3f}, long_side={self.long_side:.1f}, "
            f"short_side={self.short_side:.1f}{flags}, corners=[{corners}])"
        )


@dataclass(eq=True)
class LocateResult:
    """What ``locate`` found: the cards, best score first, and the figures behind them."""

    answer: Optional[bool]  #: a card lies there; None when not judged (see ``status``)
    status: Status
    cards: tuple[Card, ...]  #: every card found, best score first
    card_count: int  #: cards found, at most MAX_CARDS
    best_score: float  #: the best card's score; with no card, the best candidate's; 0 if none
    miss: Miss  #: why the best candidate is no card (NONE when there are cards)
    scale: int  #: frame pixels a cell of the reduced picture stands for, each way; 0 unjudged
    candidates: int  #: four-sided outlines scored
    dumps_written: int = 0  #: bitmaps written
    dumps_failed: int = 0  #: bitmaps that could not be written
    dump_failure: DumpFailure = DumpFailure.OK  #: why the first bitmap that failed failed

    @classmethod
    def _from_core(cls, d: dict) -> "LocateResult":
        return cls(
            answer=_answer(d["status"], d["answer"]),
            status=Status(d["status"]),
            cards=tuple(Card(*card) for card in d["cards"]),
            card_count=d["card_count"],
            best_score=d["best_score"],
            miss=Miss(d["miss"]),
            scale=d["scale"],
            candidates=d["candidates"],
            dumps_written=d["dumps_written"],
            dumps_failed=d["dumps_failed"],
            dump_failure=DumpFailure(d["dump_failure"]),
        )

    def to_dict(self) -> dict[str, Any]:
        """Plain data (enums by name, cards as dicts), ready for ``json.dumps``."""
        return {k: _plain(getattr(self, k)) for k in self.__dataclass_fields__}

    def __repr__(self) -> str:
        best = f", best={self.cards[0].score:.3f}" if self.cards else ""
        return (
            f"LocateResult(answer={self.answer}, status={self.status.name}, "
            f"cards={self.card_count}{best}, best_score={self.best_score:.3f}, "
            f"miss={self.miss.name}, scale={self.scale}, candidates={self.candidates})"
        )


class Rect(NamedTuple):
    """A rectangle of frame pixels: columns ``left`` to ``right - 1``, rows ``top`` to
    ``bottom - 1`` (``frame[top:bottom, left:right]`` is what it covers)."""

    left: int
    top: int
    right: int  #: one past the last column
    bottom: int  #: one past the last row

    @property
    def width(self) -> int:
        return self.right - self.left

    @property
    def height(self) -> int:
        return self.bottom - self.top

    @property
    def area(self) -> int:
        """Pixels it covers: width * height."""
        return self.width * self.height

    def to_dict(self) -> dict[str, Any]:
        return self._asdict()


@dataclass(eq=True)
class MotionResult:
    """What ``motion`` found: whether something moved, whether the picture is steady, where
    it moved, and the noise and lighting change it allowed for.

    ``regions`` is a tuple of Rect, largest first; ``np.array(r.regions)`` makes an (N, 4)
    array of (left, top, right, bottom). Figures of a frame that was not judged are 0 (the
    gain too).
    """

    moved: Optional[bool]  #: something moved beyond the noise; None when not judged
    steady: Optional[bool]  #: nothing moved and the brightness held within drift_tolerance
    status: Status
    moved_share: float  #: share of the examined area in the regions kept, 0 to 1
    regions: tuple[Rect, ...]  #: the moved regions, largest first, at most MAX_MOTION_REGIONS
    region_count: int  #: regions kept: len(regions)
    brightness_shift: float  #: grey levels, signed: how much brighter the current frame is
    gain: float  #: the current frame's contrast over the previous's, 1 unchanged
    noise: float  #: one pixel's difference between the frames explained by noise, grey levels
    scale: int  #: frame pixels a place stands for, each way; 0 when not judged
    dumps_written: int = 0  #: bitmaps written
    dumps_failed: int = 0  #: bitmaps that could not be written
    dump_failure: DumpFailure = DumpFailure.OK  #: why the first bitmap that failed failed

    @classmethod
    def _from_core(cls, d: dict) -> "MotionResult":
        return cls(
            moved=_answer(d["status"], d["moved"]),
            steady=_answer(d["status"], d["steady"]),
            status=Status(d["status"]),
            moved_share=d["moved_share"],
            regions=tuple(Rect(*region) for region in d["regions"]),
            region_count=d["region_count"],
            brightness_shift=d["brightness_shift"],
            gain=d["gain"],
            noise=d["noise"],
            scale=d["scale"],
            dumps_written=d["dumps_written"],
            dumps_failed=d["dumps_failed"],
            dump_failure=DumpFailure(d["dump_failure"]),
        )

    def to_dict(self) -> dict[str, Any]:
        """Plain data (enums by name, regions as dicts), ready for ``json.dumps``."""
        return {k: _plain(getattr(self, k)) for k in self.__dataclass_fields__}

    def __repr__(self) -> str:
        return (
            f"MotionResult(moved={self.moved}, steady={self.steady}, "
            f"status={self.status.name}, moved_share={self.moved_share:.4f}, "
            f"regions={self.region_count}, brightness_shift={self.brightness_shift:+.2f}, "
            f"gain={self.gain:.3f}, noise={self.noise:.2f}, scale={self.scale})"
        )


@dataclass(eq=True)
class TriggerResult:
    """What ``Trigger.feed`` made of one frame: its state and the figures behind it.

    A frame that was not judged (too small, too large, no memory: see ``status``) has state
    NONE and left the trigger as it was.
    """

    state: TriggerState  #: NONE unless judged
    status: Status
    time_ms: int  #: the time the frame was fed with
    restarted: bool  #: the frame's size differed from the previous frame's: started over
    card: Optional[Card]  #: the card that settles, fires or is held; None in other states
    card_count: int  #: cards the locator found in this frame; while holding with nothing
    #: moved, the held cards (the locator is not run)
    steady_ms: int  #: how long the picture has stood steady, as of this frame
    moved_share: float  #: the motion measure's, against the previous frame
    brightness_shift: float  #: the same
    fired: int  #: times ready has fired since the Trigger was made or reset

    @property
    def ready(self) -> bool:
        """Take the picture now: the state is READY (once per placement of a card)."""
        return self.state is TriggerState.READY

    @classmethod
    def _from_core(cls, d: dict, time_ms: int) -> "TriggerResult":
        return cls(
            state=TriggerState(d["state"]),
            status=Status(d["status"]),
            time_ms=time_ms,
            restarted=bool(d["restarted"]),
            card=None if d["card"] is None else Card(*d["card"]),
            card_count=d["card_count"],
            steady_ms=d["steady_ms"],
            moved_share=d["moved_share"],
            brightness_shift=d["brightness_shift"],
            fired=d["fired"],
        )

    def to_dict(self) -> dict[str, Any]:
        """Plain data (enums by name, the card as a dict), ready for ``json.dumps``."""
        return {k: _plain(getattr(self, k)) for k in self.__dataclass_fields__}

    def __repr__(self) -> str:
        card = "" if self.card is None else f", card={self.card.score:.3f}"
        restarted = ", restarted=True" if self.restarted else ""
        return (
            f"TriggerResult(state={self.state.name}, status={self.status.name}, "
            f"time_ms={self.time_ms}{restarted}{card}, cards={self.card_count}, "
            f"steady_ms={self.steady_ms}, moved_share={self.moved_share:.4f}, "
            f"fired={self.fired})"
        )


def _dump_path(dumps: DumpDirectory) -> Optional[bytes]:
    """The directory for the bitmaps as the library wants it; None for no bitmaps.

    The directory must exist: the library never creates one (the tool's ``--dumps`` does).
    What is wrong with it is raised as Python's own calls raise it, with its errno and name.
    """
    if dumps is None:
        return None
    path = os.fspath(dumps)
    if not path:
        raise ValueError("dumps must name a directory, got an empty path")
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("dumps must not contain a NUL character")
    if not stat.S_ISDIR(os.stat(path).st_mode):  # FileNotFoundError, PermissionError, ...
        raise NotADirectoryError(errno.ENOTDIR, os.strerror(errno.ENOTDIR), path)
    return encoded


def presence(frame: Frame, dumps: DumpDirectory = None) -> PresenceResult:
    """Is a business card lying in ``frame``?

    A card is present when edge shapes of moderate size, proportion and fill cover at least
    ``PRESENCE_PERCENT`` (5) % of the examined area.

    Args:
        frame: a 2-D ``uint8`` array, (height, width); any strides.
        dumps: a directory (str or path) to write the diagnostic bitmaps into
            (trivo_*.bmp), replacing earlier ones; None (the default) writes nothing.

    Returns:
        A PresenceResult. ``answer`` is None when the frame cannot be judged (fewer than
        938 rows, 85 columns or fewer, too wide); ``status`` says why.

    Raises:
        TypeError: ``frame`` is not a numpy array of dtype uint8.
        ValueError: ``frame`` is not 2-D.
        FileNotFoundError: ``dumps`` does not exist (the library never creates it).
        NotADirectoryError: ``dumps`` is a file, or a file stands in its path.
    """
    return PresenceResult._from_core(_core.presence(frame, _dump_path(dumps)))


def change(current: Frame, previous: Frame, dumps: DumpDirectory = None) -> CompareResult:
    """Has the picture changed from ``previous`` to ``current``?

    Changed when at least ``CHANGE_PERCENT`` (7) % of the compared places differ in the
    strength of their horizontal edges. False does not mean still: ask ``still``.

    Args:
        current, previous: 2-D ``uint8`` arrays of the same shape; any strides; they may be
            the same array.
        dumps: a directory for the bitmaps (cur.bmp, pre.bmp, cg.*.bmp, *_change44.bmp);
            None writes nothing.

    Returns:
        A CompareResult; ``answer`` is None when not judged (``status`` says why).

    Raises:
        TypeError: a frame is not a numpy array of dtype uint8.
        ValueError: a frame is not 2-D, or the two differ in shape.
        FileNotFoundError: ``dumps`` does not exist (the library never creates it).
        NotADirectoryError: ``dumps`` is a file, or a file stands in its path.
    """
    return CompareResult._from_core("change", _core.change(current, previous, _dump_path(dumps)))


def still(current: Frame, previous: Frame, dumps: DumpDirectory = None) -> CompareResult:
    """Does the picture stand still from ``previous`` to ``current``?

    Looks at the right half of the band; still when at most ``STILL_PERCENT`` (2) % of the
    compared places differ. Arguments, result and errors as for ``change``.
    """
    return CompareResult._from_core("still", _core.still(current, previous, _dump_path(dumps)))


def watch(frames: Iterable[Frame], dumps: DumpDirectory = None) -> Iterator[WatchRecord]:
    """A capture program's loop: presence on every frame, change and stillness against the
    frame before it. Yields one WatchRecord per frame.

    Args:
        frames: any iterable of 2-D ``uint8`` arrays of one size (a list,
            ``bizcard.y4m.read_frames``, grey frames from a video capture). Each frame is
            kept until the next one has been compared with it, so a source must not
            overwrite a frame it has handed out.
        dumps: an existing directory; each frame's bitmaps go into a folder of its own in
            it, ``000000``, ``000001``, ..., made as needed. None writes nothing.

    The comparisons are None for the first frame and after a frame that was refused before
    reading (too short, too wide: its record says so, as every frame's does).

    Raises:
        ValueError: a frame's shape differs from the frame before it, which the tool's
            ``watch`` reports as trouble too; the records before it have been yielded.
        The errors of ``presence`` for a frame that is not a 2-D uint8 array or a bad
        ``dumps``.
    """
    base = _dump_path(dumps)
    previous: Optional[Frame] = None
    for index, frame in enumerate(frames):
        if previous is not None and getattr(frame, "shape", None) != previous.shape:
            # Refused frames are answered as refused, whatever their size, as the tool does;
            # asking without dumps costs nothing then, and makes no folder.
            if PresenceResult._from_core(_core.presence(frame)).outcome != \
                    PresenceOutcome.NOT_STARTED:
                raise ValueError(
                    f"frame {index} has shape {frame.shape}, the frame before it "
                    f"{previous.shape}: watch compares frames of one size"
                )
        target = None
        if base is not None:
            target = os.path.join(base, b"%06d" % index)
            os.makedirs(target, exist_ok=True)
        found = PresenceResult._from_core(_core.presence(frame, target))
        changed = stilled = None
        refused = found.outcome == PresenceOutcome.NOT_STARTED
        if previous is not None and not refused:
            changed = CompareResult._from_core("change", _core.change(frame, previous, target))
            stilled = CompareResult._from_core("still", _core.still(frame, previous, target))
        previous = None if refused else frame
        yield WatchRecord(index, found, changed, stilled)


def _real(name: str, value: Any) -> float:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, got {type(value).__name__}")
    return float(value)


def _locate_options(min_area_share: Any, max_area_share: Any, min_proportion: Any,
                    max_proportion: Any, min_score: Any) -> dict[str, float]:
    """The options as floats, refused as the library refuses them (a NaN fails every
    comparison here as there), with what was wrong."""
    o = {
        "min_area_share": _real("min_area_share", min_area_share),
        "max_area_share": _real("max_area_share", max_area_share),
        "min_proportion": _real("min_proportion", min_proportion),
        "max_proportion": _real("max_proportion", max_proportion),
        "min_score": _real("min_score", min_score),
    }
    if not 0 < o["min_area_share"] <= o["max_area_share"] <= 1:
        raise ValueError(
            "locate needs 0 < min_area_share <= max_area_share <= 1, got "
            f"min_area_share={o['min_area_share']!r}, max_area_share={o['max_area_share']!r}")
    if not 1 <= o["min_proportion"] <= o["max_proportion"]:
        raise ValueError(
            "locate needs 1 <= min_proportion <= max_proportion, got "
            f"min_proportion={o['min_proportion']!r}, max_proportion={o['max_proportion']!r}")
    if not 0 <= o["min_score"] <= 1:
        raise ValueError(f"locate needs 0 <= min_score <= 1, got min_score={o['min_score']!r}")
    return o


def locate(
    frame: Frame,
    *,
    min_area_share: float = LOCATE_MIN_AREA_SHARE,
    max_area_share: float = LOCATE_MAX_AREA_SHARE,
    min_proportion: float = LOCATE_MIN_PROPORTION,
    max_proportion: float = LOCATE_MAX_PROPORTION,
    min_score: float = LOCATE_MIN_SCORE,
    dumps: DumpDirectory = None,
) -> LocateResult:
    """Where are the business cards in ``frame``?

    Searches the whole frame (not only the scan band) for outlines of four straight sides
    of a card's size and proportion, and gives each card's corners to a fraction of a
    pixel, so that it can be cropped and straightened (see examples/crop_card.py). A second
    presence analysis with answers of its own: ``presence`` never uses it.

    Args:
        frame: a 2-D ``uint8`` array, (height, width); any strides. From LOCATE_MIN_SIDE
            (64) pixels a side up to ``LIMITS["LOCATE_MAX_WIDTH"]`` by
            ``LIMITS["LOCATE_MAX_HEIGHT"]`` and ``LIMITS["LOCATE_MAX_PIXELS"]`` pixels.
        min_area_share, max_area_share: a card covers at least / at most this share of the
            frame's area (0.02 and 0.60); a cut card's area is the whole card's.
        min_proportion, max_proportion: its long side over its short side (1.45 to 1.90).
        min_score: a candidate scoring this or more (0 to 1; 0.5) is a card.
        dumps: a directory for the diagnostic bitmaps (locate_reduced.bmp,
            locate_edges.bmp), replacing earlier ones; None (the default) writes nothing.

    Returns:
        A LocateResult. ``answer`` is None when the frame cannot be judged (FRAME_TOO_SMALL,
        FRAME_TOO_LARGE; answered from the shape alone, nothing copied or read).

    Raises:
        TypeError: ``frame`` is not a numpy array of dtype uint8, or an option is not a
            real number.
        ValueError: ``frame`` is not 2-D, or the options are out of range: the library
            takes 0 < min_area_share <= max_area_share <= 1,
            1 <= min_proportion <= max_proportion and 0 <= min_score <= 1.
        FileNotFoundError: ``dumps`` does not exist (the library never creates it).
        NotADirectoryError: ``dumps`` is a file, or a file stands in its path.
    """
    options = _locate_options(min_area_share, max_area_share, min_proportion, max_proportion,
                              min_score)
    return LocateResult._from_core(_core.locate(frame, _dump_path(dumps), **options))


# The C int range: an area's bounds beyond it lie outside every frame.
_INT_MIN, _INT_MAX = -(2**31), 2**31 - 1
_INT64_MIN, _INT64_MAX = -(2**63), 2**63 - 1
_WHOLE_FRAME = (0, 0, 0, 0)


def _integer(name: str, value: Any) -> int:
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an integer, got bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, got {type(value).__name__}") from None


def _area(area: Any) -> tuple[int, int, int, int]:
    """(left, top, right, bottom) as ints; None for the whole frame."""
    if area is None:
        return _WHOLE_FRAME
    try:
        bounds = tuple(area)
    except TypeError:
        raise TypeError("area must be (left, top, right, bottom) or None, got "
                        f"{type(area).__name__}") from None
    if len(bounds) != 4:
        raise ValueError(f"area must be 4 bounds (left, top, right, bottom), got {len(bounds)}")
    left, top, right, bottom = (_integer("area's bounds", b) for b in bounds)
    if not all(_INT_MIN <= b <= _INT_MAX for b in (left, top, right, bottom)):
        raise ValueError(f"area {(left, top, right, bottom)} reaches outside every frame")
    return left, top, right, bottom


def _area_error(area: tuple[int, int, int, int], shape: tuple[int, ...]) -> ValueError:
    height, width = shape
    return ValueError(
        f"area {area} must lie inside the frame ({width} x {height}) and hold at least "
        f"{LOCATE_MIN_SIDE} x {LOCATE_MIN_SIDE} pixels; None examines the whole frame")


def _motion_options(area: Any, noise_factor: Any, min_region_share: Any,
                    drift_tolerance: Any) -> dict[str, Any]:
    """The options as the extension takes them, refused as the library refuses them (NaN
    fails every comparison here as there), with what was wrong. The area is checked against
    the frame by the library."""
    o = {
        "area": _area(area),
        "noise_factor": _real("noise_factor", noise_factor),
        "min_region_share": _real("min_region_share", min_region_share),
        "drift_tolerance": _real("drift_tolerance", drift_tolerance),
    }
    if not o["noise_factor"] > 0:
        raise ValueError(f"motion needs noise_factor > 0, got noise_factor={o['noise_factor']!r}")
    if not 0 <= o["min_region_share"] <= 1:
        raise ValueError("motion needs 0 <= min_region_share <= 1, got "
                         f"min_region_share={o['min_region_share']!r}")
    if not o["drift_tolerance"] >= 0:
        raise ValueError("motion needs drift_tolerance >= 0, got "
                         f"drift_tolerance={o['drift_tolerance']!r}")
    return o


def motion(
    current: Frame,
    previous: Frame,
    *,
    area: Optional[tuple[int, int, int, int]] = None,
    noise_factor: float = MOTION_NOISE_FACTOR,
    min_region_share: float = MOTION_MIN_REGION_SHARE,
    drift_tolerance: float = MOTION_DRIFT_TOLERANCE,
    dumps: DumpDirectory = None,
) -> MotionResult:
    """What moved from ``previous`` to ``current``?

    Estimates the sensor's noise from the pair itself and counts a place as moved only where
    the difference is more than that noise explains, so that one set of options serves a
    bright clean camera and a dark noisy one. A change of the whole picture's brightness or
    contrast (auto exposure, a lamp) is fitted as a gain and an offset and reported as
    ``brightness_shift`` and ``gain``, not as motion; a shift of the whole picture by up to
    ``MOTION_SHAKE_PIXELS`` (a table's vibration) is not motion either. Two answers:
    ``moved``, and ``steady`` (nothing moved and the brightness held within
    ``drift_tolerance``). ``change`` and ``still`` are other questions, which this never
    changes.

    Args:
        current, previous: 2-D ``uint8`` arrays of the same shape; any strides; they may be
            the same array. The locator's sizes: LOCATE_MIN_SIDE (64) a side up to its caps.
        area: (left, top, right, bottom), frame pixels, right and bottom one past the last:
            the part examined, inside the frame and at least 64 x 64 pixels; None (the
            default) examines the whole frame.
        noise_factor: a place moved when its difference is more than this many times what
            the noise explains (> 0; 4.0).
        min_region_share: a moved region smaller than this share of the area is noise
            (0 to 1; 0.0005).
        drift_tolerance: steady allows a brightness shift of this many grey levels (>= 0; 6).
        dumps: a directory for the diagnostic bitmaps (motion_difference.bmp,
            motion_moved.bmp), replacing earlier ones; None (the default) writes nothing.

    Returns:
        A MotionResult. ``moved`` and ``steady`` are None when the frames cannot be judged
        (FRAME_TOO_SMALL, FRAME_TOO_LARGE; answered from the shape alone).

    Raises:
        TypeError: a frame is not a numpy array of dtype uint8, or an option is of a wrong
            type.
        ValueError: a frame is not 2-D, the two differ in shape, ``area`` does not lie
            inside the frame or is smaller than 64 x 64, or an option is out of range.
        FileNotFoundError: ``dumps`` does not exist (the library never creates it).
        NotADirectoryError: ``dumps`` is a file, or a file stands in its path.
    """
    options = _motion_options(area, noise_factor, min_region_share, drift_tolerance)
    result = MotionResult._from_core(
        _core.motion(current, previous, _dump_path(dumps), **options))
    if result.status is Status.BAD_AREA:
        raise _area_error(options["area"], current.shape)
    return result


_LOCATE_KEYWORDS: dict[str, Any] = {
    "min_area_share": LOCATE_MIN_AREA_SHARE,
    "max_area_share": LOCATE_MAX_AREA_SHARE,
    "min_proportion": LOCATE_MIN_PROPORTION,
    "max_proportion": LOCATE_MAX_PROPORTION,
    "min_score": LOCATE_MIN_SCORE,
}
# The trigger writes no bitmaps: its groups take no dumps.
_MOTION_KEYWORDS: dict[str, Any] = {
    "area": None,
    "noise_factor": MOTION_NOISE_FACTOR,
    "min_region_share": MOTION_MIN_REGION_SHARE,
    "drift_tolerance": MOTION_DRIFT_TOLERANCE,
}


def _option_group(name: str, given: Optional[Mapping[str, Any]],
                  defaults: dict[str, Any]) -> dict[str, Any]:
    """The defaults with the given options over them, by the keyword names of ``locate`` or
    ``motion``."""
    if given is None:
        return dict(defaults)
    if not isinstance(given, Mapping):
        raise TypeError(f"{name} must be a dict of {name}'s options or None, got "
                        f"{type(given).__name__}")
    unknown = sorted(str(key) for key in given if key not in defaults)
    if unknown:
        raise TypeError(f"{name} has no option {unknown[0]!r} here; the trigger takes "
                        f"{', '.join(defaults)}")
    return {**defaults, **given}


class Trigger:
    """A capture trigger: feed it every frame with its time, and it answers one state a
    frame, READY exactly once per placement of a card (then take the picture; its corners
    are in the result's ``card``).

    States (TriggerState): EMPTY, no card and nothing moving; MOVING, something moves (a
    hand, a card being laid down or taken up); SETTLING, a card lies steady, for less than
    ``settle_ms``; READY, it has lain steady for ``settle_ms``; HOLDING, ready has fired and
    that card still lies there (lighting drift, a hand hovering and leaving, a steady hand
    beside it never fire it again); LEFT, the card that fired moved or was taken away, or a
    second card was added: armed again. The first frame gives EMPTY or SETTLING.

    It runs ``locate`` and ``motion`` on each frame (``locate`` not while holding with
    nothing moved), and remembers what it needs (the previous frame's places among it) in a
    work buffer of its own: the caller's arrays may be reused once ``feed`` returns. The buffer grows to the largest frame fed; a frame of another
    size than the previous starts the trigger over (``restarted``) and counts as a first
    frame. ``fired`` counts on over such restarts; ``reset`` starts afresh.

    Threads: calls on one Trigger are serialised by a lock inside it, held while the library
    works with the GIL released. Sharing one between threads is safe (every result is a
    whole state, the times it accepts stay in order) but never parallel, and which thread's
    frame comes first is theirs to settle; give each camera a Trigger of its own, and those
    run in parallel.

    Args:
        settle_ms: milliseconds a card must lie steady before READY (>= 0; 300).
        locate: ``locate``'s options as a dict (min_area_share, max_area_share,
            min_proportion, max_proportion, min_score); None for its defaults.
        motion: ``motion``'s options as a dict (area, noise_factor, min_region_share,
            drift_tolerance); None for its defaults. No bitmaps are written.

    Raises:
        TypeError, ValueError: an option of a wrong type or out of range, as ``locate`` and
            ``motion`` raise them; an unknown option name is a TypeError.
    """

    def __init__(
        self,
        *,
        settle_ms: int = TRIGGER_SETTLE_MS,
        locate: Optional[Mapping[str, Any]] = None,
        motion: Optional[Mapping[str, Any]] = None,
    ) -> None:
        settle = _integer("settle_ms", settle_ms)
        if not 0 <= settle <= _INT_MAX:
            raise ValueError(f"settle_ms must be 0 to {_INT_MAX}, got {settle}")
        located = _locate_options(**_option_group("locate", locate, _LOCATE_KEYWORDS))
        moved = _motion_options(**_option_group("motion", motion, _MOTION_KEYWORDS))
        self._settle_ms = settle
        self._locate = located
        self._motion = moved
        self._core = _core.Trigger(settle_ms=settle, **located, **moved)

    @property
    def settle_ms(self) -> int:
        return self._settle_ms

    @property
    def locate_options(self) -> dict[str, Any]:
        """The locator's options in force (a copy)."""
        return dict(self._locate)

    @property
    def motion_options(self) -> dict[str, Any]:
        """The motion measure's options in force (a copy); area (0, 0, 0, 0) is the whole
        frame."""
        return dict(self._motion)

    def feed(self, frame: Frame, time_ms: int) -> TriggerResult:
        """The state of ``frame``, taken at ``time_ms``.

        Args:
            frame: a 2-D ``uint8`` array; any strides. The locator's sizes.
            time_ms: milliseconds on any clock that never goes back: later than the previous
                frame's.

        Returns:
            A TriggerResult; ``ready`` says to take the picture. A frame of a size the
            locator refuses (FRAME_TOO_SMALL, FRAME_TOO_LARGE) has state NONE and leaves the
            trigger as it was.

        Raises:
            TypeError: ``frame`` is not a numpy array of dtype uint8, or ``time_ms`` is not
                an integer.
            ValueError: ``frame`` is not 2-D; ``time_ms`` is not later than the previous
                frame's, or does not fit 64 bits; the motion ``area`` does not lie inside
                this frame. The trigger is left as it was.
        """
        time = _integer("time_ms", time_ms)
        if not _INT64_MIN <= time <= _INT64_MAX:
            raise ValueError(f"time_ms must fit in 64 bits, got {time}")
        d = self._core.feed(frame, time)
        status = Status(d["status"])
        if status is Status.TIME_NOT_FORWARD:
            raise ValueError(f"time_ms {time} is not later than the previous frame's "
                             f"({d['previous_time_ms']}): a trigger's times must go forward")
        if status is Status.BAD_AREA:
            raise _area_error(self._motion["area"], frame.shape)
        if status in (Status.BAD_RECORD, Status.BUFFER_TOO_SMALL):
            raise RuntimeError(f"the trigger refused its own records: {status.text}")
        return TriggerResult._from_core(d, time)

    def reset(self) -> None:
        """Starts over as if new: the next frame is a first frame, ``fired`` counts from 0."""
        self._core.reset()

    def __repr__(self) -> str:
        return f"Trigger(settle_ms={self._settle_ms})"
