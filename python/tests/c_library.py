"""The C libraries of a CMake build, through ctypes: the oracle the package is checked against.

libbizcard_analysis.so gives the analysis API's records (bizcard_locate's, bizcard_motion's
and the capture trigger's too), field by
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
MAX_MOTION_REGIONS = 32
# bizcard_motion_options_init's defaults.
MOTION_DEFAULTS = {"noise_factor": 4.0, "min_region_share": 0.0005, "drift_tolerance": 6.0}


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


class Rect(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in ("left", "top", "right", "bottom")]


class MotionOptions(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("dump_directory", ctypes.c_char_p),
        ("area", Rect),
        ("noise_factor", ctypes.c_double),
        ("min_region_share", ctypes.c_double),
        ("drift_tolerance", ctypes.c_double),
    ]


class MotionRecord(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("regions", ctypes.POINTER(Rect)),
        ("region_capacity", ctypes.c_size_t),
        ("status", ctypes.c_int),
        ("moved", ctypes.c_int),
        ("steady", ctypes.c_int),
        ("moved_share", ctypes.c_double),
        ("region_count", ctypes.c_size_t),
        ("regions_written", ctypes.c_size_t),
        ("brightness_shift", ctypes.c_double),
        ("gain", ctypes.c_double),
        ("noise", ctypes.c_double),
        ("scale", ctypes.c_int),
        ("dumps_written", ctypes.c_int),
        ("dumps_failed", ctypes.c_int),
        ("dump_failure", ctypes.c_int),
    ]


class TriggerOptions(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("locate", ctypes.POINTER(LocateOptions)),
        ("motion", ctypes.POINTER(MotionOptions)),
        ("settle_ms", ctypes.c_int),
    ]


class TriggerRecord(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("work", ctypes.c_void_p),
        ("work_size", ctypes.c_size_t),
    ]


class TriggerResult(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_size_t),
        ("status", ctypes.c_int),
        ("state", ctypes.c_int),
        ("restarted", ctypes.c_int),
        ("has_card", ctypes.c_int),
        ("card", Card),
        ("card_count", ctypes.c_size_t),
        ("steady_ms", ctypes.c_int64),
        ("moved_share", ctypes.c_double),
        ("brightness_shift", ctypes.c_double),
        ("fired", ctypes.c_int),
    ]


BAD_RECORD = 10
JUDGED = 1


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
        a.bizcard_motion.argtypes = [
            ctypes.POINTER(Frame),
            ctypes.POINTER(Frame),
            ctypes.POINTER(MotionOptions),
            ctypes.POINTER(MotionRecord),
        ]
        a.bizcard_trigger_work_size.argtypes = [ctypes.c_int, ctypes.c_int]
        a.bizcard_trigger_work_size.restype = ctypes.c_size_t
        a.bizcard_trigger_start.argtypes = [ctypes.POINTER(TriggerRecord), ctypes.c_void_p,
                                            ctypes.c_size_t]
        a.bizcard_trigger_feed.argtypes = [
            ctypes.POINTER(TriggerRecord),
            ctypes.POINTER(Frame),
            ctypes.c_int64,
            ctypes.POINTER(TriggerOptions),
            ctypes.POINTER(TriggerResult),
        ]
        for name in ("bizcard_presence", "bizcard_change", "bizcard_still", "bizcard_locate",
                     "bizcard_motion", "bizcard_trigger_start", "bizcard_trigger_feed"):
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

    def motion(self, current, previous, dumps=None, area=(0, 0, 0, 0), **options):
        """The record and its regions. Without options the library's defaults apply (NULL
        options); with some, the rest are the header's defaults as given here."""
        packed_current, a = self._packed(current)
        packed_previous, b = self._packed(previous)
        chosen = None
        if options or dumps is not None or any(area):
            chosen = MotionOptions(ctypes.sizeof(MotionOptions),
                                   None if dumps is None else os.fsencode(dumps), Rect(*area),
                                   **{**MOTION_DEFAULTS, **options})
        # One region more than the library may report: a count past the limit would show.
        regions = (Rect * (MAX_MOTION_REGIONS + 1))()
        record = MotionRecord()
        record.struct_size = ctypes.sizeof(MotionRecord)
        record.regions = regions
        record.region_capacity = MAX_MOTION_REGIONS + 1
        status = self.analysis.bizcard_motion(
            ctypes.byref(a), ctypes.byref(b), None if chosen is None else ctypes.byref(chosen),
            ctypes.byref(record))
        assert status == record.status and status != BAD_RECORD
        assert record.region_count <= MAX_MOTION_REGIONS
        assert record.regions_written == record.region_count
        return record, list(regions[: record.regions_written])

    def trigger(self, width, height, settle_ms=None):
        """A trigger on one work buffer, sized for frames of width x height and every smaller
        size, with the default options (NULL) or the settle time given."""
        return CTrigger(self.analysis, width, height, settle_ms)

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


class CTrigger:
    """bizcard_trigger_* on a buffer of its own, sized once."""

    def __init__(self, analysis, width, height, settle_ms):
        self._analysis = analysis
        size = analysis.bizcard_trigger_work_size(width, height)
        assert size > 0
        # Doubles: the buffer is aligned for one.
        self._work = (ctypes.c_double * (size // 8 + 1))()
        self._trigger = TriggerRecord()
        self._trigger.struct_size = ctypes.sizeof(TriggerRecord)
        assert analysis.bizcard_trigger_start(ctypes.byref(self._trigger), self._work,
                                              size) == JUDGED
        self._options = None
        if settle_ms is not None:
            self._options = TriggerOptions(ctypes.sizeof(TriggerOptions), None, None, settle_ms)

    def feed(self, frame, time_ms):
        packed, descriptor = CLibraries._packed(frame)
        result = TriggerResult()
        result.struct_size = ctypes.sizeof(TriggerResult)
        status = self._analysis.bizcard_trigger_feed(
            ctypes.byref(self._trigger), ctypes.byref(descriptor), time_ms,
            None if self._options is None else ctypes.byref(self._options), ctypes.byref(result))
        assert status == result.status and status != BAD_RECORD
        return result
