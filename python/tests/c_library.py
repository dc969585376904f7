"""The C libraries of a CMake build, through ctypes: the oracle the package is checked against.

libbizcard_analysis.so gives the analysis API's records (bizcard_locate's too), field by
field as the header lays them out (a record of another size would come back BAD_RECORD, so a
layout that drifted shows); libbizcard.so gives the drop-in exports' answers and the bitmaps
they write into the current directory. Frames are handed over packed, so the package's own
handling of strides is not what is checked against itself.
"""

import ctypes
import os

import numpy as np

TURNING_POINTS = 256
MAX_CARDS = 16
# bizcard_locate_options_init's defaults, as the header writes them down.
LOCATE_DEFAULTS = {
    "min_area_share": 0.02,
    "max_area_share": 0.60,
    "min_proportion": 1.45,
    "max_proportion": 1.90,
    "min_score": 0.5,
}


class Frame(ctypes.Structure):
    _fields_ = [
        ("pixels", ctypes.c_void_p),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("stride", ctypes.c_ssize_t),
        ("step", ctypes.c_int),
    ]


class Options(ctypes.Structure):
    _fields_ = [("struct_size", ctypes.c_size_t), ("dump_directory", ctypes.c_char_p)]


class Geometry(ctypes.Structure):
    _fields_ = [
        (name, ctypes.c_int)
        for name in (
            "frame_width",
            "frame_height",
            "band_top",
            "band_rows",
            "grid_width",
            "grid_height",
        )
    ]


class Box(ctypes.Structure):
    _fields_ = [
        (name, ctypes.c_int)
        for name in ("left", "top", "right", "bottom", "cell_count", "accepted", "screening")
    ]


class PresenceRecord(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("boxes", ctypes.POINTER(Box)),
        ("box_capacity", ctypes.c_size_t),
        ("status", ctypes.c_int),
        ("answer", ctypes.c_int),
        ("outcome", ctypes.c_int),
        ("geometry", Geometry),
        ("histogram_total", ctypes.c_int),
        ("contrast_first", ctypes.c_int),
        ("contrast_last", ctypes.c_int),
        ("contrast_tail", ctypes.c_int),
        ("contrast_span", ctypes.c_int),
        ("contrast_needed", ctypes.c_int),
        ("selected_bin", ctypes.c_int),
        ("threshold", ctypes.c_int),
        ("turning_point_count", ctypes.c_int),
        ("turning_points", ctypes.c_int * TURNING_POINTS),
        ("component_count", ctypes.c_size_t),
        ("boxes_written", ctypes.c_size_t),
        ("accepted_count", ctypes.c_size_t),
        ("accepted_area", ctypes.c_int64),
        ("inner_area", ctypes.c_int64),
        ("dumps_written", ctypes.c_int),
        ("dumps_failed", ctypes.c_int),
        ("dump_failure", ctypes.c_int),
    ]


class CompareRecord(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("status", ctypes.c_int),
        ("answer", ctypes.c_int),
        ("outcome", ctypes.c_int),
        ("geometry", Geometry),
        ("first_row", ctypes.c_int),
        ("last_row", ctypes.c_int),
        ("first_column", ctypes.c_int),
        ("last_column", ctypes.c_int),
        ("changed", ctypes.c_int),
        ("compared", ctypes.c_int),
        ("dumps_written", ctypes.c_int),
        ("dumps_failed", ctypes.c_int),
        ("dump_failure", ctypes.c_int),
    ]


class LocateOptions(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("dump_directory", ctypes.c_char_p),
        ("min_area_share", ctypes.c_double),
        ("max_area_share", ctypes.c_double),
        ("min_proportion", ctypes.c_double),
        ("max_proportion", ctypes.c_double),
        ("min_score", ctypes.c_double),
    ]


class Point(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double)]


class Card(ctypes.Structure):
    _fields_ = [
        ("corners", Point * 4),
        ("score", ctypes.c_double),
        ("long_side", ctypes.c_double),
        ("short_side", ctypes.c_double),
        ("cut", ctypes.c_int),
        ("covered", ctypes.c_int),
    ]


class LocateRecord(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("cards", ctypes.POINTER(Card)),
        ("card_capacity", ctypes.c_size_t),
        ("status", ctypes.c_int),
        ("answer", ctypes.c_int),
        ("card_count", ctypes.c_size_t),
        ("cards_written", ctypes.c_size_t),
        ("best_score", ctypes.c_double),
        ("miss", ctypes.c_int),
        ("scale", ctypes.c_int),
        ("candidates", ctypes.c_size_t),
        ("dumps_written", ctypes.c_int),
        ("dumps_failed", ctypes.c_int),
        ("dump_failure", ctypes.c_int),
    ]


BAD_RECORD = 10


class CLibraries:
    """bizcard_presence / _change / _still and the three exports of one build folder."""

    def __init__(self, directory):
        self.analysis = ctypes.CDLL(os.path.join(directory, "libbizcard_analysis.so"))
        self.exports = ctypes.CDLL(os.path.join(directory, "libbizcard.so"))
        a = self.analysis
        a.bizcard_presence.argtypes = [
            ctypes.POINTER(Frame),
            ctypes.POINTER(Options),
            ctypes.POINTER(PresenceRecord),
        ]
        for name in ("bizcard_change", "bizcard_still"):
            getattr(a, name).argtypes = [
                ctypes.POINTER(Frame),
                ctypes.POINTER(Frame),
                ctypes.POINTER(Options),
                ctypes.POINTER(CompareRecord),
            ]
        a.bizcard_locate.argtypes = [
            ctypes.POINTER(Frame),
            ctypes.POINTER(LocateOptions),
            ctypes.POINTER(LocateRecord),
        ]
        for name in ("bizcard_presence", "bizcard_change", "bizcard_still", "bizcard_locate"):
            getattr(a, name).restype = ctypes.c_int
        a.bizcard_version.restype = ctypes.c_char_p
        e = self.exports
        e.ChkBizcardIn.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        for name in ("ChkBizcardChange", "ChkBizcardStill"):
            getattr(e, name).argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                                         ctypes.c_int]
        for name in ("ChkBizcardIn", "ChkBizcardChange", "ChkBizcardStill"):
            getattr(e, name).restype = ctypes.c_int

    @staticmethod
    def _packed(frame):
        packed = np.ascontiguousarray(frame)
        height, width = packed.shape
        # An empty array still needs a pixel address, as the package gives it.
        pixels = packed.ctypes.data or ctypes.addressof(ctypes.c_ubyte())
        return packed, Frame(pixels, width, height, width, 1)

    @staticmethod
    def _options(dumps):
        return Options(ctypes.sizeof(Options), None if dumps is None else os.fsencode(dumps))

    def presence(self, frame, dumps=None):
        """The record, with a box array as large as the component count asks for."""
        packed, descriptor = self._packed(frame)
        options = self._options(dumps)
        capacity = 0
        while True:
            boxes = (Box * max(capacity, 1))()
            record = PresenceRecord()
            record.struct_size = ctypes.sizeof(PresenceRecord)
            record.boxes = boxes
            record.box_capacity = capacity
            status = self.analysis.bizcard_presence(
                ctypes.byref(descriptor), ctypes.byref(options), ctypes.byref(record)
            )
            assert status != BAD_RECORD, "the ctypes record does not match the header's"
            assert status == record.status
            if record.component_count <= capacity:
                return record, list(boxes[: record.boxes_written])
            capacity = record.component_count

    def compare(self, kind, current, previous, dumps=None):
        packed_current, a = self._packed(current)
        packed_previous, b = self._packed(previous)
        options = self._options(dumps)
        record = CompareRecord()
        record.struct_size = ctypes.sizeof(CompareRecord)
        status = getattr(self.analysis, "bizcard_" + kind)(
            ctypes.byref(a), ctypes.byref(b), ctypes.byref(options), ctypes.byref(record)
        )
        assert status != BAD_RECORD, "the ctypes record does not match the header's"
        assert status == record.status
        return record

    def locate(self, frame, dumps=None, **options):
        """The record and its cards. Without options the library's own defaults apply (NULL
        options); with some, the rest are the header's defaults as given here. A record
        refused for its options comes back as it is (status BAD_RECORD)."""
        packed, descriptor = self._packed(frame)
        chosen = None
        if options or dumps is not None:
            chosen = LocateOptions(ctypes.sizeof(LocateOptions),
                                   None if dumps is None else os.fsencode(dumps),
                                   **{**LOCATE_DEFAULTS, **options})
        # One card more than the library may report: a count past the limit would show.
        cards = (Card * (MAX_CARDS + 1))()
        record = LocateRecord()
        record.struct_size = ctypes.sizeof(LocateRecord)
        record.cards = cards
        record.card_capacity = MAX_CARDS + 1
        status = self.analysis.bizcard_locate(
            ctypes.byref(descriptor), None if chosen is None else ctypes.byref(chosen),
            ctypes.byref(record))
        assert status == record.status
        assert record.status != BAD_RECORD or options, \
            "the ctypes record does not match the header's"
        assert record.card_count <= MAX_CARDS and record.cards_written == record.card_count
        return record, list(cards[: record.cards_written])

    def export_in(self, frame):
        packed, d = self._packed(frame)
        return self.exports.ChkBizcardIn(d.pixels, d.width, d.height)

    def export_compare(self, kind, current, previous):
        packed_current, a = self._packed(current)
        packed_previous, b = self._packed(previous)
        name = "ChkBizcardChange" if kind == "change" else "ChkBizcardStill"
        return getattr(self.exports, name)(a.pixels, b.pixels, a.width, a.height)

    def version(self):
        return self.analysis.bizcard_version().decode()
