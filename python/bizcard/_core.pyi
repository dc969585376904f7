"""The compiled extension: the analysis library's calls on numpy arrays, returning the raw
result records as dicts. Use the functions of the bizcard package instead."""

from typing import Any, Optional

import numpy as np
import numpy.typing as npt

Frame = npt.NDArray[np.uint8]

def presence(frame: Frame, dumps: Optional[bytes] = None) -> dict[str, Any]:
    """bizcard_presence on a 2-D uint8 array; dumps is an encoded directory path or None.
    "boxes" holds (left, top, right, bottom, cell_count, accepted, screening) tuples, the
    header's bizcard_box."""

def change(current: Frame, previous: Frame, dumps: Optional[bytes] = None) -> dict[str, Any]:
    """bizcard_change on two 2-D uint8 arrays of one shape."""

def still(current: Frame, previous: Frame, dumps: Optional[bytes] = None) -> dict[str, Any]:
    """bizcard_still on two 2-D uint8 arrays of one shape."""

def locate(
    frame: Frame,
    dumps: Optional[bytes] = None,
    *,
    min_area_share: float = ...,
    max_area_share: float = ...,
    min_proportion: float = ...,
    max_proportion: float = ...,
    min_score: float = ...,
) -> dict[str, Any]:
    """bizcard_locate on a 2-D uint8 array; dumps is an encoded directory path or None. The
    options default to the header's BIZCARD_LOCATE_* and are passed as they are (invalid ones
    come back as status BAD_RECORD). "cards" holds (corners, score, long_side, short_side,
    cut, covered) tuples, the header's bizcard_card, corners a list of four (x, y)."""

def locate_defaults() -> dict[str, float]:
    """The locator's default options (BIZCARD_LOCATE_*), by their keyword names."""

def motion(
    current: Frame,
    previous: Frame,
    dumps: Optional[bytes] = None,
    *,
    area: tuple[int, int, int, int] = (0, 0, 0, 0),
    noise_factor: float = ...,
    min_region_share: float = ...,
    drift_tolerance: float = ...,
) -> dict[str, Any]:
    """bizcard_motion on two 2-D uint8 arrays of one shape; dumps is an encoded directory
    path or None. The options default to the header's BIZCARD_MOTION_* and are passed as they
    are (invalid ones come back as status BAD_RECORD, an area that does not fit the frame as
    BAD_AREA). "regions" holds (left, top, right, bottom) tuples, the header's bizcard_rect."""

def motion_defaults() -> dict[str, float]:
    """The motion measure's default options (BIZCARD_MOTION_*), by their keyword names."""

class Trigger:
    """A capture trigger (bizcard_trigger_*) on a work buffer of its own, which grows to the
    largest frame fed (a larger frame starts the trigger over, as the library does for any
    new size). Calls on one Trigger are serialised by a mutex inside it, taken with the GIL
    released: sharing one between threads is safe but never parallel; different Triggers run
    in parallel."""

    def __init__(
        self,
        *,
        settle_ms: int = ...,
        min_area_share: float = ...,
        max_area_share: float = ...,
        min_proportion: float = ...,
        max_proportion: float = ...,
        min_score: float = ...,
        area: tuple[int, int, int, int] = (0, 0, 0, 0),
        noise_factor: float = ...,
        min_region_share: float = ...,
        drift_tolerance: float = ...,
    ) -> None: ...
    def feed(self, frame: Frame, time_ms: int) -> dict[str, Any]:
        """bizcard_trigger_feed on a 2-D uint8 array taken at time_ms. "card" is a card tuple
        as locate's, or None; "fired" counts since the start or the last reset, over any
        buffer given up; "previous_time_ms" is the time of the last frame judged before this
        call, or None. Refusals come back as statuses (TIME_NOT_FORWARD, BAD_AREA, ...) with
        the trigger unchanged."""
    def reset(self) -> None:
        """Starts over on the buffer it holds: the next frame is a first frame."""
    def work_size(self) -> int:
        """Bytes of the work buffer held now."""

def trigger_state_text(state: int) -> str:
    """bizcard_trigger_state_text: a sentence for a trigger state value."""

def frame_layout(frame: Frame) -> dict[str, Any]:
    """The frame descriptor a call would pass (width, height, stride, step) and whether the
    array is read in place (in_place False: a packed copy is made, when the library reads
    frames of its width and height at all). Makes no copy itself."""

def status_text(status: int) -> str:
    """bizcard_status_text: a sentence for a status value."""

def dump_text(failure: int) -> str:
    """bizcard_dump_text: a sentence for a dump failure value."""

def version() -> str:
    """bizcard_version: the analysis library's version."""

def limits() -> dict[str, int]:
    """The header's BIZCARD_* limits by name, without the prefix."""

def enumerations() -> dict[str, dict[str, int]]:
    """The header's enumerations: {enum: {name: value}}."""
