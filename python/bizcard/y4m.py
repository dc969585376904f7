"""A small YUV4MPEG2 (.y4m) reader: the Y plane of every frame as a 2-D uint8 array.

Reads 8-bit streams in the colour spaces C420jpeg, C420paldv, C420mpeg2, C420, C422, C444,
C444alpha, C411 and Cmono (the chroma planes are skipped). Any video becomes such a stream
through ffmpeg::

    ffmpeg -i clip.mp4 -f yuv4mpegpipe -pix_fmt gray clip.y4m

    for frame in bizcard.y4m.read_frames("clip.y4m"):
        ...
"""

from __future__ import annotations

import os
from typing import BinaryIO, Iterator, Union

import numpy as np

__all__ = ["Y4mError", "Y4mReader", "read_frames"]

_MAGIC = b"YUV4MPEG2"
_MAX_LINE = 4096  # header lines are short; a longer one is not a stream we read
_MAX_PLANE_BYTES = 1 << 30


class Y4mError(ValueError):
    """The stream is not YUV4MPEG2, is of a kind not read here, or is cut short."""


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
        f"unsupported YUV4MPEG2 colour space C{space}; only 8-bit 420, 422, 444, 411 and mono "
        "are read"
    )


class Y4mReader:
    """Frames of a YUV4MPEG2 stream, one fresh array each (safe to keep).

    Args:
        source: a path, or a binary file object (e.g. ``sys.stdin.buffer``), which is
            read from its current position and not closed.

    Attributes:
        width, height: the frame size from the header.
        colour_space: the C tag ("420jpeg" when the header has none).
    """

    def __init__(self, source: Union[str, os.PathLike, BinaryIO]):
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

    def _read_line(self, what: str) -> bytes:
        line = self._file.readline(_MAX_LINE + 1)
        if len(line) > _MAX_LINE:
            raise Y4mError(f"YUV4MPEG2 {what} line too long")
        return line

    def _read_header(self) -> None:
        line = self._read_line("header")
        if not line.startswith(_MAGIC):
            raise Y4mError("not a YUV4MPEG2 stream")
        if not line.endswith(b"\n"):
            raise Y4mError("truncated YUV4MPEG2 stream (in the header)")
        width = height = 0
        self.colour_space = "420jpeg"
        for word in line[len(_MAGIC):].split():
            tag, value = chr(word[0]), word[1:].decode("ascii", "replace")
            if tag in "WH":
                if not value.isdigit() or int(value) <= 0:
                    raise Y4mError(f"bad {'width' if tag == 'W' else 'height'} '{value}' in "
                                   "the YUV4MPEG2 header")
                if tag == "W":
                    width = int(value)
                else:
                    height = int(value)
            elif tag == "C":
                self.colour_space = value
        if width == 0 or height == 0:
            raise Y4mError("YUV4MPEG2 header without W and H")
        self.width, self.height = width, height
        self._chroma = _chroma_bytes(self.colour_space, width, height)
        if width * height > _MAX_PLANE_BYTES:
            raise Y4mError("YUV4MPEG2 frames too large")

    def _fill(self, buffer: memoryview) -> int:
        # A pipe may hand over a frame in several pieces.
        got = 0
        while got < len(buffer):
            n = self._file.readinto(buffer[got:])
            if not n:
                break
            got += n
        return got

    def read(self):
        """The next frame's Y plane, (height, width) uint8; None at the end of the stream."""
        line = self._read_line("frame header")
        if not line:
            return None
        index = self.frames_read
        if not (line.startswith(b"FRAME") and line[5:6] in (b"\n", b" ")):
            raise Y4mError(f"bad frame header in the YUV4MPEG2 stream (frame {index})")
        if not line.endswith(b"\n"):
            raise Y4mError(f"truncated YUV4MPEG2 stream (frame {index})")
        plane = bytearray(self.width * self.height)
        got = self._fill(memoryview(plane))
        if got == len(plane) and self._chroma:
            got += self._fill(memoryview(bytearray(self._chroma)))
        wanted = len(plane) + self._chroma
        if got < wanted:
            raise Y4mError(
                f"truncated YUV4MPEG2 stream (frame {index}: {got} of {wanted} bytes)"
            )
        self.frames_read = index + 1
        return np.frombuffer(plane, dtype=np.uint8).reshape(self.height, self.width)

    def __iter__(self) -> Iterator[np.ndarray]:
        while True:
            frame = self.read()
            if frame is None:
                return
            yield frame

    def close(self) -> None:
        if self._owned:
            self._file.close()

    def __enter__(self) -> "Y4mReader":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


def read_frames(source: Union[str, os.PathLike, BinaryIO]) -> Iterator[np.ndarray]:
    """Every frame of a YUV4MPEG2 file or binary stream, as (height, width) uint8 arrays."""
    with Y4mReader(source) as reader:
        yield from reader

