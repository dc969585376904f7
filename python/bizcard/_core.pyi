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
