"""A small YUV4MPEG2 (.y4m) reader: the Y plane of every frame as a 2-D uint8 array.

Reads 8-bit streams in the colour spaces C420jpeg, C420paldv, C420mpeg2, C420, C422, C444,
C444alpha, C411 and Cmono (the chroma planes are skipped), with the rules and messages of
the ``bizcard`` tool's reader. Any video becomes such a stream through ffmpeg::

    ffmpeg -i clip.mp4 -f yuv4mpegpipe -pix_fmt gray clip.y4m

    for frame in bizcard.y4m.read_frames("clip.y4m"):
        ...

Luma: the library takes 0 for black and 255 for white. A stream tagged
``XCOLORRANGE=LIMITED`` (video's 16 black to 235 white, as ffmpeg writes for ``-pix_fmt
yuv420p``) has its frames expanded to the full range, as the tool's ``--luma auto`` does, so
that both give the same answers; ``luma="full"`` or ``"limited"`` decide for every stream,
as ``--luma`` does. The reader's ``luma_expanded`` says whether its frames were expanded.

Interlacing: an interlaced stream (``It``, ``Ib``, ``Im``) is read as it comes, each frame
its two fields woven together, and analysed so; the reader's ``interlacing`` names it.

Frame rate: the reader's ``frame_rate`` is the F tag as written, (numerator, denominator)
frames a second (``F30000:1001``: (30000, 1001)), or None without one or for ``F0:0``.
"""

from __future__ import annotations

import os
from typing import BinaryIO, Iterator, Optional, Union

import numpy as np
import numpy.typing as npt

__all__ = ["Y4mError", "Y4mReader", "read_frames", "expand_limited_luma"]

_MAGIC = b"YUV4MPEG2"
_MAX_LINE = 4096  # header lines are short; a longer one is not a stream we read
_MAX_SIDE_DIGITS = 9  # W and H as the tool reads them: below 10**9
# The tool's caps for a frame: its pixels, and the bytes of all its planes.
_MAX_FRAME_PIXELS = 1 << 28
_MAX_FRAME_BYTES = 512 << 20
# Planes are read this many bytes at a time: a stream that claims a large frame and stops
# short costs only what it sent, and the chroma planes are dropped piece by piece.
_PIECE_BYTES = 1 << 20
# The one-letter tags a header may give once; of the X tags only XCOLORRANGE means
# something here, and it too may come only once.
_SINGLE_TAGS = "WHCIFA"
_RANGE_TAG = b"XCOLORRANGE="
_RANGES = ("FULL", "LIMITED")
_INTERLACING = {
    "p": "progressive",
    "t": "top_first",
    "b": "bottom_first",
    "m": "mixed",
    "?": "unknown",
}
_PRINTABLE_LIMIT = 64  # bytes of a stream shown in a message
_MAX_RATE_DIGITS = 9  # each term of the F tag, as the tool reads it

_LUMA_MODES = ("auto", "full", "limited")  # as the tool's --luma
# Limited-range luma: these levels stand for black and white.
_LIMITED_BLACK = 16
_LIMITED_WHITE = 235
_FULL_WHITE = 255


def _expansion_table() -> npt.NDArray[np.uint8]:
    # (v - 16) * 255 / 219, rounded half up, clamped to 0-255: the tool's table.
    span = _LIMITED_WHITE - _LIMITED_BLACK
    above = np.clip(np.arange(256, dtype=np.int64) - _LIMITED_BLACK, 0, span)
    return ((2 * above * _FULL_WHITE + span) // (2 * span)).astype(np.uint8)


_EXPANSION = _expansion_table()


def expand_limited_luma(frame: npt.NDArray[np.uint8]) -> npt.NDArray[np.uint8]:
    """Limited-range luma on the full scale the library's thresholds take, as a new array:
    16 and below become 0, 235 and above 255, each level between is stretched by 255 / 219
    and rounded to the nearest (the tool's rule for ``XCOLORRANGE=LIMITED``)."""
    array = np.asarray(frame)
    if array.dtype != np.uint8:
        raise TypeError(f"frame must have dtype uint8, got {array.dtype}")
    return _EXPANSION[array]


class Y4mError(ValueError):
    """The stream is not YUV4MPEG2, is of a kind not read here, or is cut short."""


def _printable(data: bytes) -> str:
    """Bytes from a stream as a message shows them: printable ASCII, others as \\xNN."""
    shown = "".join(chr(b) if 0x20 <= b < 0x7F else f"\\x{b:02X}"
                    for b in data[:_PRINTABLE_LIMIT])
    return shown + ("..." if len(data) > _PRINTABLE_LIMIT else "")


def _side(value: bytes, what: str) -> int:
    if not (0 < len(value) <= _MAX_SIDE_DIGITS and all(0x30 <= b <= 0x39 for b in value)) \
            or int(value) == 0:
        raise Y4mError(f"bad {what} '{_printable(value)}' in the YUV4MPEG2 header")
    return int(value)


def _rate(value: bytes) -> Optional[tuple[int, int]]:
    """The F tag's NUM:DEN; None for 0:0, the format's "unknown"."""
    terms = value.split(b":")
    if len(terms) != 2 or not all(0 < len(t) <= _MAX_RATE_DIGITS and
                                  all(0x30 <= b <= 0x39 for b in t) for t in terms):
        terms = []
    numerator, denominator = (int(t) for t in terms) if terms else (-1, -1)
    if numerator < 0 or (numerator == 0) != (denominator == 0):
        raise Y4mError(f"bad YUV4MPEG2 header: frame rate 'F{_printable(value)}' (F followed "
                       "by NUM:DEN, frames a second, both above 0; F0:0 when unknown)")
    return (numerator, denominator) if numerator else None


def _chroma_bytes(space: str, width: int, height: int) -> int:
    half_width = (width + 1) // 2
    half_height = (height + 1) // 2
    if space in ("420jpeg", "420paldv", "420mpeg2", "420"):
        return 2 * half_width * half_height
    if space == "422":
        return 2 * half_width * height
    if space == "444":
        return 2 * width * height
    if space == "444alpha":
        return 3 * width * height
    if space == "411":
        return 2 * ((width + 3) // 4) * height
    if space == "mono":
        return 0
    raise Y4mError(
        f"unsupported format (YUV4MPEG2 colour space C{space}; only 8-bit 420, 422, 444, 411 "
        "and mono are read)"
    )


class Y4mReader:
    """Frames of a YUV4MPEG2 stream, one fresh array each (safe to keep). An iterator; the
    header is read and checked at once, and a file it opened is closed at the stream's end,
    at an error, or by ``close`` / ``with``.

    Args:
        source: a path, or a binary file object (e.g. ``sys.stdin.buffer``), which is
            read from its current position and not closed.
        luma: "auto" (the default) expands the frames of a stream tagged
            XCOLORRANGE=LIMITED to the full range; "limited" expands every frame; "full"
            none.

    Attributes:
        width, height: the frame size from the header.
        colour_space: the C tag ("420jpeg" when the header has none).
        colour_range: the XCOLORRANGE tag, "FULL" or "LIMITED"; None without one.
        interlacing: the I tag: "progressive", "top_first", "bottom_first", "mixed" or
            "unknown" (I?); None without one. Interlaced frames are handed out with their
            two fields woven together, as they come.
        frame_rate: the F tag, (numerator, denominator) frames a second as written; None
            without one or for F0:0 (unknown).
        luma_expanded: whether the frames are expanded from limited to full range.
        frames_read: frames handed out so far.
    """

    def __init__(self, source: Union[str, bytes, os.PathLike, BinaryIO], luma: str = "auto"):
        if luma not in _LUMA_MODES:
            raise ValueError(f"luma must be one of {', '.join(_LUMA_MODES)}, got {luma!r}")
        if isinstance(source, (str, bytes, os.PathLike)):
            self._file: BinaryIO = open(source, "rb")
            self._owned = True
        else:
            self._file = source
            self._owned = False
        self.frames_read = 0
        try:
            self._read_header()
        except BaseException:
            self.close()
            raise
        self.luma_expanded = luma == "limited" or (luma == "auto" and
                                                   self.colour_range == "LIMITED")

    def _read_line(self) -> bytes:
        # Room for the longest line read and one character more, newline aside.
        return self._file.readline(_MAX_LINE + 2)

    def _read_header(self) -> None:
        line = self._read_line()
        if not line:
            raise Y4mError("not a YUV4MPEG2 stream (empty)")
        if not line.startswith(_MAGIC):
            raise Y4mError("not a YUV4MPEG2 stream")
        ended = line.endswith(b"\n")
        text = line[:-1] if ended else line
        if len(text) > _MAX_LINE:
            raise Y4mError("YUV4MPEG2 header line too long")
        if not ended:
            raise Y4mError("truncated stream (in the header)")
        if len(text) > len(_MAGIC) and text[len(_MAGIC)] != ord(" "):
            raise Y4mError(
                f"not a YUV4MPEG2 stream (the header begins '{_printable(text.split(b' ')[0])}')"
            )
        width = height = 0
        self.colour_space = "420jpeg"
        self.colour_range: Optional[str] = None
        self.interlacing: Optional[str] = None
        self.frame_rate: Optional[tuple[int, int]] = None
        seen = set()
        for tag in text[len(_MAGIC):].split(b" "):
            if not tag:
                continue
            is_range = tag.startswith(_RANGE_TAG)
            key = "XCOLORRANGE" if is_range else chr(tag[0])
            if is_range or key in _SINGLE_TAGS:
                if key in seen:
                    what = key if is_range else f"the {key} tag"
                    raise Y4mError(f"bad YUV4MPEG2 header: {what} given twice")
                seen.add(key)
            value = tag[1:]
            if key == "W":
                width = _side(value, "width")
            elif key == "H":
                height = _side(value, "height")
            elif key == "C":
                self.colour_space = value.decode("ascii", "backslashreplace")
            elif key == "F":
                self.frame_rate = _rate(value)
            elif key == "I":
                interlacing = _INTERLACING.get(value.decode("ascii", "replace"))
                if interlacing is None:
                    raise Y4mError(f"bad YUV4MPEG2 header: interlacing 'I{_printable(value)}' "
                                   "(Ip, It, Ib, Im or I?)")
                self.interlacing = interlacing
            elif is_range:
                given = tag[len(_RANGE_TAG):].decode("ascii", "replace")
                if given not in _RANGES:
                    raise Y4mError(f"bad YUV4MPEG2 header: 'XCOLORRANGE="
                                   f"{_printable(tag[len(_RANGE_TAG):])}' (FULL or LIMITED)")
                self.colour_range = given
        if width == 0 or height == 0:
            raise Y4mError("YUV4MPEG2 header without W and H")
        self.width, self.height = width, height
        self._chroma = _chroma_bytes(self.colour_space, width, height)
        plane = width * height
        if plane > _MAX_FRAME_PIXELS or plane + self._chroma > _MAX_FRAME_BYTES:
            raise Y4mError(
                f"YUV4MPEG2 frames too large ({width}x{height}, {plane + self._chroma} bytes; a "
                f"frame may have at most {_MAX_FRAME_PIXELS} pixels and {_MAX_FRAME_BYTES} bytes)"
            )

    def _take(self, count: int, keep: bool) -> tuple[bytearray, int]:
        """Up to ``count`` bytes, a piece at a time (a pipe hands a frame over in several);
        kept, or only counted."""
        kept = bytearray()
        got = 0
        while got < count:
            piece = self._file.read(min(_PIECE_BYTES, count - got))
            if not piece:
                break
            got += len(piece)
            if keep:
                kept += piece
        return kept, got

    def read(self) -> Optional[npt.NDArray[np.uint8]]:
        """The next frame's Y plane, (height, width) uint8; None at the end of the stream."""
        line = self._read_line()
        if not line:
            return None
        index = self.frames_read
        ended = line.endswith(b"\n")
        text = line[:-1] if ended else line
        if not text.startswith(b"FRAME") or text[5:6] not in (b"", b" "):
            raise Y4mError(f"bad frame header in the YUV4MPEG2 stream (frame {index})")
        if len(text) > _MAX_LINE:
            raise Y4mError(f"frame header line longer than {_MAX_LINE} characters in the "
                           f"YUV4MPEG2 stream (frame {index})")
        if not ended:
            raise Y4mError(f"truncated stream (frame {index})")
        size = self.width * self.height
        plane, got = self._take(size, keep=True)
        if got == size and self._chroma:
            got += self._take(self._chroma, keep=False)[1]
        wanted = size + self._chroma
        if got < wanted:
            raise Y4mError(f"truncated stream (frame {index}: {got} of {wanted} bytes)")
        self.frames_read = index + 1
        frame = np.frombuffer(plane, dtype=np.uint8).reshape(self.height, self.width)
        return _EXPANSION[frame] if self.luma_expanded else frame

    def __iter__(self) -> Iterator[npt.NDArray[np.uint8]]:
        return self

    def __next__(self) -> npt.NDArray[np.uint8]:
        try:
            frame = self.read()
        except BaseException:
            self.close()
            raise
        if frame is None:
            self.close()
            raise StopIteration
        return frame

    def close(self) -> None:
        if self._owned:
            self._file.close()

    def __enter__(self) -> Y4mReader:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


def read_frames(source: Union[str, bytes, os.PathLike, BinaryIO],
                luma: str = "auto") -> Y4mReader:
    """Every frame of a YUV4MPEG2 file or binary stream, as (height, width) uint8 arrays.

    Returns the Y4mReader, an iterator of the frames that names the stream's size, colour
    range and interlacing; its header has been read and checked (a Y4mError now, not at the
    first frame). ``luma`` as for Y4mReader: by default a stream tagged XCOLORRANGE=LIMITED
    is expanded to the full range, as the tool does.
    """
    return Y4mReader(source, luma)


def __dir__() -> list[str]:
    return sorted(__all__)
