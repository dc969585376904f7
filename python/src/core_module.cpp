// core_module.cpp -- bizcard._core: the analysis API (bizcard_analysis.h) over numpy arrays
//
// Each call turns its arrays into frame descriptors, runs the C call with the GIL released
// and hands back the result record as a dict; the package (bizcard/__init__.py) makes the
// result objects and enums of it. Arrays whose rows the descriptor can address (any row
// stride, negative too, and a positive column stride) are read in place; others are copied
// once into packed rows, and only when the call reads frames of their size at all (the
// scan band's sizes for the three analyses, the locator's own for bizcard_locate).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bizcard_analysis.h"

namespace py = pybind11;

namespace {

// A frame for one call: the array that owns the pixels (the caller's, or a packed copy of
// it) stays referenced here until the call has returned.
struct HeldFrame {
  py::array array;
  bizcard_frame frame{};
  bool inPlace = false;
};

// The pixel address of an array without a buffer (an empty one): the library refuses such
// frames before it reads a pixel.
const unsigned char kNoPixels = 0;

std::string TypeName(const py::handle& object) {
  return py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>();
}

std::string ShapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i) {
    text += (i > 0 ? ", " : "") + std::to_string(array.shape(i));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

bool FitsInt(py::ssize_t value) {
  return value >= 0 && value <= INT_MAX;
}

// |stride| >= width * step, without a product that can overflow.
bool RowsApart(py::ssize_t stride, py::ssize_t width, py::ssize_t step) {
  if (stride == PY_SSIZE_T_MIN) {
    return false;
  }
  const py::ssize_t pitch = stride < 0 ? -stride : stride;
  return width == 0 || pitch / width >= step;
}

const unsigned char* PixelsOf(const py::array& array) {
  const void* data = array.data();
  return data != nullptr ? static_cast<const unsigned char*>(data) : &kNoPixels;
}

// Checks the array and describes it as the library reads it. An array whose rows the
// descriptor cannot address is described as packed rows of its width and height, and is
// copied only by Pack, once its size is known to be one the library reads.
HeldFrame DescribeFrame(const py::handle& object, const char* name) {
  if (!py::isinstance<py::array>(object)) {
    throw py::type_error(std::string(name) +
                         " must be a 2-D numpy.ndarray of dtype uint8 (height, width), got " +
                         TypeName(object));
  }
  HeldFrame held;
  held.array = py::reinterpret_borrow<py::array>(object);
  const py::dtype dtype = held.array.dtype();
  if (dtype.kind() != 'u' || dtype.itemsize() != 1) {
    throw py::type_error(std::string(name) + " must have dtype uint8 (8-bit grey), got " +
                         dtype.attr("name").cast<std::string>());
  }
  if (held.array.ndim() != 2) {
    std::string message = std::string(name) + " must be 2-D (height, width), got " +
                          std::to_string(held.array.ndim()) + "-D with shape " +
                          ShapeText(held.array);
    if (held.array.ndim() == 3) {
      message += "; pass one channel or convert colour to grey first";
    }
    throw py::value_error(message);
  }
  const py::ssize_t height = held.array.shape(0);
  const py::ssize_t width = held.array.shape(1);
  if (!FitsInt(height) || !FitsInt(width)) {
    throw py::value_error(std::string(name) + " of shape " + ShapeText(held.array) +
                          " is larger than a frame can be (at most 2147483647 a side)");
  }
  // A stride along an axis of one element is never used, whatever numpy reports for it.
  const py::ssize_t step = width <= 1 ? 1 : held.array.strides(1);
  py::ssize_t stride = held.array.strides(0);
  if (height <= 1 && step >= 1 && width <= PY_SSIZE_T_MAX / step) {
    stride = width * step;
  }
  // Otherwise columns in reverse, interleaved rows (Fortran order, a transpose) or a
  // broadcast, whose stride of 0 would read as a bad layout.
  held.inPlace = step >= 1 && step <= INT_MAX && RowsApart(stride, width, step);
  if (!held.inPlace) {
    stride = width;
  }
  held.frame.pixels = PixelsOf(held.array);
  held.frame.width = static_cast<int>(width);
  held.frame.height = static_cast<int>(height);
  held.frame.stride = static_cast<ptrdiff_t>(stride);
  held.frame.step = held.inPlace ? static_cast<int>(step) : 1;
  return held;
}

// Whether the three analyses read frames of this width and height at all, from the checks
// they make before reading a pixel.
bool SizeIsRead(const bizcard_frame& frame) {
  const bizcard_frame probe = bizcard_packed_frame(&kNoPixels, frame.width, frame.height);
  return bizcard_check_frame(&probe, nullptr) == BIZCARD_JUDGED;
}

// Whether the locator reads frames of this width and height: its own limits, which the
// library checks before reading a pixel and offers no probe for.
bool LocateSizeIsRead(const bizcard_frame& frame) {
  return frame.width >= BIZCARD_LOCATE_MIN_SIDE && frame.height >= BIZCARD_LOCATE_MIN_SIDE &&
         frame.width <= BIZCARD_LOCATE_MAX_WIDTH && frame.height <= BIZCARD_LOCATE_MAX_HEIGHT &&
         static_cast<int64_t>(frame.width) * frame.height <= BIZCARD_LOCATE_MAX_PIXELS;
}

// The packed copy of a frame not read in place; numpy raises MemoryError when there is no
// room for it.
void Pack(HeldFrame* held) {
  if (!held->inPlace) {
    held->array = py::module_::import("numpy").attr("ascontiguousarray")(held->array);
    held->frame.pixels = PixelsOf(held->array);
  }
}

// A frame of a size the call refuses is handed over uncopied: the call answers with its
// status before it reads a pixel.
HeldFrame TakeFrame(const py::handle& object, const char* name,
                    bool (*isRead)(const bizcard_frame&)) {
  HeldFrame held = DescribeFrame(object, name);
  if (isRead(held.frame)) {
    Pack(&held);
  }
  return held;
}

void CheckPair(const HeldFrame& current, const HeldFrame& previous) {
  if (current.frame.width != previous.frame.width ||
      current.frame.height != previous.frame.height) {
    throw py::value_error("current and previous must have the same shape, got current " +
                          ShapeText(current.array) + " and previous " + ShapeText(previous.array));
  }
}

bizcard_options OptionsFor(const std::optional<std::string>& dumps) {
  bizcard_options options;
  bizcard_options_init(&options);
  options.dump_directory = dumps ? dumps->c_str() : nullptr;
  return options;
}

py::tuple GeometryTuple(const bizcard_geometry& g) {
  return py::make_tuple(g.frame_width, g.frame_height, g.band_top, g.band_rows, g.grid_width,
                        g.grid_height);
}

py::dict PresenceDict(const bizcard_presence_result& r) {
  py::dict d;
  d["status"] = r.status;
  d["answer"] = r.answer;
  d["outcome"] = r.outcome;
  d["geometry"] = GeometryTuple(r.geometry);
  d["histogram_total"] = r.histogram_total;
  d["contrast_first"] = r.contrast_first;
  d["contrast_last"] = r.contrast_last;
  d["contrast_tail"] = r.contrast_tail;
  d["contrast_span"] = r.contrast_span;
  d["contrast_needed"] = r.contrast_needed;
  d["selected_bin"] = r.selected_bin;
  d["threshold"] = r.threshold;
  const int points = r.turning_point_count < 0                        ? 0
                     : r.turning_point_count > BIZCARD_TURNING_POINTS ? BIZCARD_TURNING_POINTS
                                                                      : r.turning_point_count;
  py::list turning(points);
  for (int i = 0; i < points; ++i) {
    turning[static_cast<size_t>(i)] = r.turning_points[i];
  }
  d["turning_point_count"] = r.turning_point_count;
  d["turning_points"] = turning;
  d["component_count"] = r.component_count;
  py::list boxes(r.boxes_written);
  for (size_t i = 0; i < r.boxes_written; ++i) {
    const bizcard_box& b = r.boxes[i];
    boxes[i] =
        py::make_tuple(b.left, b.top, b.right, b.bottom, b.cell_count, b.accepted, b.screening);
  }
  d["boxes"] = boxes;
  d["accepted_count"] = r.accepted_count;
  d["accepted_area"] = r.accepted_area;
  d["inner_area"] = r.inner_area;
  d["dumps_written"] = r.dumps_written;
  d["dumps_failed"] = r.dumps_failed;
  d["dump_failure"] = r.dump_failure;
  return d;
}

py::dict CompareDict(const bizcard_compare_result& r) {
  py::dict d;
  d["status"] = r.status;
  d["answer"] = r.answer;
  d["outcome"] = r.outcome;
  d["geometry"] = GeometryTuple(r.geometry);
  d["window"] = py::make_tuple(r.first_row, r.last_row, r.first_column, r.last_column);
  d["changed"] = r.changed;
  d["compared"] = r.compared;
  d["dumps_written"] = r.dumps_written;
  d["dumps_failed"] = r.dumps_failed;
  d["dump_failure"] = r.dump_failure;
  return d;
}

// The box array is sized once, for the most components a frame of this width can yield.
bizcard_status RunPresence(const HeldFrame& held, const bizcard_options& options,
                           std::vector<bizcard_box>* boxes, bizcard_presence_result* result) {
  boxes->resize(bizcard_max_components(held.frame.width));
  bizcard_presence_result_init(result);
  result->boxes = boxes->empty() ? nullptr : boxes->data();
  result->box_capacity = boxes->size();
  py::gil_scoped_release release;
  return bizcard_presence(&held.frame, &options, result);
}

py::dict Presence(const py::handle& frame, const std::optional<std::string>& dumps) {
  const HeldFrame held = TakeFrame(frame, "frame", &SizeIsRead);
  const bizcard_options options = OptionsFor(dumps);
  std::vector<bizcard_box> boxes;
  bizcard_presence_result result;
  RunPresence(held, options, &boxes, &result);
  return PresenceDict(result);
}

using CompareCall = bizcard_status(BIZCARD_ANALYSIS_CALL*)(const bizcard_frame*,
                                                           const bizcard_frame*,
                                                           const bizcard_options*,
                                                           bizcard_compare_result*);

py::dict Compare(CompareCall call, const py::handle& current, const py::handle& previous,
                 const std::optional<std::string>& dumps) {
  // Both frames are checked, as a pair too, before either is copied.
  HeldFrame heldCurrent = DescribeFrame(current, "current");
  HeldFrame heldPrevious = DescribeFrame(previous, "previous");
  CheckPair(heldCurrent, heldPrevious);
  if (SizeIsRead(heldCurrent.frame)) {
    Pack(&heldCurrent);
    Pack(&heldPrevious);
  }
  const bizcard_options options = OptionsFor(dumps);
  bizcard_compare_result result;
  bizcard_compare_result_init(&result);
  {
    py::gil_scoped_release release;
    call(&heldCurrent.frame, &heldPrevious.frame, &options, &result);
  }
  return CompareDict(result);
}

// The locator's options as the package passes them: already checked there against the
// header's rule, which the library applies again (BIZCARD_BAD_RECORD).
struct LocateChoice {
  double minAreaShare;
  double maxAreaShare;
  double minProportion;
  double maxProportion;
  double minScore;
};

py::dict LocateDict(const bizcard_locate_result& r) {
  py::dict d;
  d["status"] = r.status;
  d["answer"] = r.answer;
  d["card_count"] = r.card_count;
  py::list cards(r.cards_written);
  for (size_t i = 0; i < r.cards_written; ++i) {
    const bizcard_card& c = r.cards[i];
    py::list corners(4);
    for (size_t k = 0; k < 4; ++k) {
      corners[k] = py::make_tuple(c.corners[k].x, c.corners[k].y);
    }
    cards[i] = py::make_tuple(corners, c.score, c.long_side, c.short_side, c.cut, c.covered);
  }
  d["cards"] = cards;
  d["best_score"] = r.best_score;
  d["miss"] = r.miss;
  d["scale"] = r.scale;
  d["candidates"] = r.candidates;
  d["dumps_written"] = r.dumps_written;
  d["dumps_failed"] = r.dumps_failed;
  d["dump_failure"] = r.dump_failure;
  return d;
}

py::dict Locate(const py::handle& frame, const std::optional<std::string>& dumps,
                const LocateChoice& choice) {
  const HeldFrame held = TakeFrame(frame, "frame", &LocateSizeIsRead);
  bizcard_locate_options options;
  bizcard_locate_options_init(&options);
  options.dump_directory = dumps ? dumps->c_str() : nullptr;
  options.min_area_share = choice.minAreaShare;
  options.max_area_share = choice.maxAreaShare;
  options.min_proportion = choice.minProportion;
  options.max_proportion = choice.maxProportion;
  options.min_score = choice.minScore;
  // Room for every card the locator reports: one call always suffices.
  std::array<bizcard_card, BIZCARD_MAX_CARDS> cards{};
  bizcard_locate_result result;
  bizcard_locate_result_init(&result);
  result.cards = cards.data();
  result.card_capacity = cards.size();
  {
    py::gil_scoped_release release;
    bizcard_locate(&held.frame, &options, &result);
  }
  return LocateDict(result);
}

py::dict LocateDefaults() {
  py::dict d;
  d["min_area_share"] = BIZCARD_LOCATE_MIN_AREA_SHARE;
  d["max_area_share"] = BIZCARD_LOCATE_MAX_AREA_SHARE;
  d["min_proportion"] = BIZCARD_LOCATE_MIN_PROPORTION;
  d["max_proportion"] = BIZCARD_LOCATE_MAX_PROPORTION;
  d["min_score"] = BIZCARD_LOCATE_MIN_SCORE;
  return d;
}

py::dict Layout(const py::handle& frame) {
  const HeldFrame held = DescribeFrame(frame, "frame");
  py::dict d;
  d["in_place"] = held.inPlace;
  d["width"] = held.frame.width;
  d["height"] = held.frame.height;
  d["stride"] = static_cast<py::ssize_t>(held.frame.stride);
  d["step"] = held.frame.step;
  return d;
}

py::dict Limits() {
  py::dict d;
#define BIZCARD_LIMIT(name) d[#name] = BIZCARD_##name
  BIZCARD_LIMIT(BAND_ROWS);
  BIZCARD_LIMIT(GRID_ROWS);
  BIZCARD_LIMIT(CELL_SIDE);
  BIZCARD_LIMIT(MIN_WIDTH);
  BIZCARD_LIMIT(MAX_GRID_WIDTH);
  BIZCARD_LIMIT(MIN_PRESENCE_WIDTH);
  BIZCARD_LIMIT(WINDOW_MARGIN);
  BIZCARD_LIMIT(GRADIENT_TOLERANCE);
  BIZCARD_LIMIT(CHANGE_PERCENT);
  BIZCARD_LIMIT(STILL_PERCENT);
  BIZCARD_LIMIT(LABEL_MARGIN);
  BIZCARD_LIMIT(CONTRAST_TAIL_PERCENT);
  BIZCARD_LIMIT(MIN_CONTRAST_SPAN);
  BIZCARD_LIMIT(PRESENCE_PERCENT);
  BIZCARD_LIMIT(MIN_INNER_AREA);
  BIZCARD_LIMIT(TURNING_POINTS);
  BIZCARD_LIMIT(LOCATE_MIN_SIDE);
  BIZCARD_LIMIT(LOCATE_MAX_WIDTH);
  BIZCARD_LIMIT(LOCATE_MAX_HEIGHT);
  BIZCARD_LIMIT(LOCATE_MAX_PIXELS);
  BIZCARD_LIMIT(MAX_CARDS);
#undef BIZCARD_LIMIT
  return d;
}

// The header's enumerations by name, for the package's enum classes to be checked against.
py::dict Enumerations() {
  py::dict status;
  py::dict presence;
  py::dict screening;
  py::dict compare;
  py::dict dumpFailure;
  py::dict miss;
#define BIZCARD_NAME(table, prefix, name) table[#name] = static_cast<int>(prefix##name)
  BIZCARD_NAME(status, BIZCARD_, UNFILLED);
  BIZCARD_NAME(status, BIZCARD_, JUDGED);
  BIZCARD_NAME(status, BIZCARD_, NULL_FRAME);
  BIZCARD_NAME(status, BIZCARD_, TOO_SHORT);
  BIZCARD_NAME(status, BIZCARD_, TOO_NARROW);
  BIZCARD_NAME(status, BIZCARD_, TOO_WIDE);
  BIZCARD_NAME(status, BIZCARD_, BAD_LAYOUT);
  BIZCARD_NAME(status, BIZCARD_, SIZE_MISMATCH);
  BIZCARD_NAME(status, BIZCARD_, NO_MEMORY);
  BIZCARD_NAME(status, BIZCARD_, NOTHING_COMPARED);
  BIZCARD_NAME(status, BIZCARD_, BAD_RECORD);
  BIZCARD_NAME(status, BIZCARD_, FRAME_TOO_SMALL);
  BIZCARD_NAME(status, BIZCARD_, FRAME_TOO_LARGE);
  BIZCARD_NAME(presence, BIZCARD_PRESENCE_, NOT_STARTED);
  BIZCARD_NAME(presence, BIZCARD_PRESENCE_, NO_MEMORY);
  BIZCARD_NAME(presence, BIZCARD_PRESENCE_, CONTRAST_FAILED);
  BIZCARD_NAME(presence, BIZCARD_PRESENCE_, NO_COMPONENT_SET);
  BIZCARD_NAME(presence, BIZCARD_PRESENCE_, INNER_AREA_TOO_SMALL);
  BIZCARD_NAME(presence, BIZCARD_PRESENCE_, NO_COMPONENTS);
  BIZCARD_NAME(presence, BIZCARD_PRESENCE_, NONE_ACCEPTED);
  BIZCARD_NAME(presence, BIZCARD_PRESENCE_, MAP_REFUSED);
  BIZCARD_NAME(presence, BIZCARD_PRESENCE_, FULL_COURSE);
  BIZCARD_NAME(screening, BIZCARD_SCREEN_, ACCEPTED);
  BIZCARD_NAME(screening, BIZCARD_SCREEN_, NOT_SCREENED);
  BIZCARD_NAME(screening, BIZCARD_SCREEN_, TOO_THIN);
  BIZCARD_NAME(screening, BIZCARD_SCREEN_, TOO_SMALL);
  BIZCARD_NAME(screening, BIZCARD_SCREEN_, SPANS_VIEW);
  BIZCARD_NAME(screening, BIZCARD_SCREEN_, TOO_LARGE);
  BIZCARD_NAME(screening, BIZCARD_SCREEN_, TOO_TALL);
  BIZCARD_NAME(screening, BIZCARD_SCREEN_, TOO_SPARSE);
  BIZCARD_NAME(screening, BIZCARD_SCREEN_, TOO_SOLID);
  BIZCARD_NAME(compare, BIZCARD_COMPARE_, NOT_STARTED);
  BIZCARD_NAME(compare, BIZCARD_COMPARE_, NO_MEMORY);
  BIZCARD_NAME(compare, BIZCARD_COMPARE_, NOTHING_COMPARED);
  BIZCARD_NAME(compare, BIZCARD_COMPARE_, JUDGED);
  BIZCARD_NAME(dumpFailure, BIZCARD_DUMP_, OK);
  BIZCARD_NAME(dumpFailure, BIZCARD_DUMP_, NO_FOLDER);
  BIZCARD_NAME(dumpFailure, BIZCARD_DUMP_, NOT_A_FOLDER);
  BIZCARD_NAME(dumpFailure, BIZCARD_DUMP_, PATH_TOO_LONG);
  BIZCARD_NAME(dumpFailure, BIZCARD_DUMP_, REFUSED);
  BIZCARD_NAME(dumpFailure, BIZCARD_DUMP_, DENIED);
  BIZCARD_NAME(dumpFailure, BIZCARD_DUMP_, NO_SPACE);
  BIZCARD_NAME(dumpFailure, BIZCARD_DUMP_, WRITE_FAILED);
  BIZCARD_NAME(miss, BIZCARD_MISS_, NONE);
  BIZCARD_NAME(miss, BIZCARD_MISS_, NOT_FOUR_SIDES);
  BIZCARD_NAME(miss, BIZCARD_MISS_, TOO_SMALL);
  BIZCARD_NAME(miss, BIZCARD_MISS_, TOO_LARGE);
  BIZCARD_NAME(miss, BIZCARD_MISS_, WRONG_PROPORTION);
  BIZCARD_NAME(miss, BIZCARD_MISS_, LOW_CONTRAST);
  BIZCARD_NAME(miss, BIZCARD_MISS_, LOW_SCORE);
#undef BIZCARD_NAME
  py::dict d;
  d["Status"] = status;
  d["PresenceOutcome"] = presence;
  d["Screening"] = screening;
  d["CompareOutcome"] = compare;
  d["DumpFailure"] = dumpFailure;
  d["Miss"] = miss;
  return d;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() =
      "The analysis library's calls on numpy arrays, returning the raw result records as "
      "dicts. Use the bizcard package, which makes result objects of them.";
  m.def("presence", &Presence, py::arg("frame"), py::arg("dumps") = py::none(),
        "bizcard_presence on a 2-D uint8 array; dumps is an encoded directory path or None.");
  m.def(
      "change",
      [](const py::handle& current, const py::handle& previous,
         const std::optional<std::string>& dumps) {
        return Compare(&bizcard_change, current, previous, dumps);
      },
      py::arg("current"), py::arg("previous"), py::arg("dumps") = py::none(),
      "bizcard_change on two 2-D uint8 arrays of one shape.");
  m.def(
      "still",
      [](const py::handle& current, const py::handle& previous,
         const std::optional<std::string>& dumps) {
        return Compare(&bizcard_still, current, previous, dumps);
      },
      py::arg("current"), py::arg("previous"), py::arg("dumps") = py::none(),
      "bizcard_still on two 2-D uint8 arrays of one shape.");
  m.def(
      "locate",
      [](const py::handle& frame, const std::optional<std::string>& dumps, double minAreaShare,
         double maxAreaShare, double minProportion, double maxProportion, double minScore) {
        return Locate(
            frame, dumps,
            LocateChoice{minAreaShare, maxAreaShare, minProportion, maxProportion, minScore});
      },
      py::arg("frame"), py::arg("dumps") = py::none(), py::kw_only(),
      py::arg("min_area_share") = BIZCARD_LOCATE_MIN_AREA_SHARE,
      py::arg("max_area_share") = BIZCARD_LOCATE_MAX_AREA_SHARE,
      py::arg("min_proportion") = BIZCARD_LOCATE_MIN_PROPORTION,
      py::arg("max_proportion") = BIZCARD_LOCATE_MAX_PROPORTION,
      py::arg("min_score") = BIZCARD_LOCATE_MIN_SCORE,
      "bizcard_locate on a 2-D uint8 array; dumps is an encoded directory path or None.");
  m.def("locate_defaults", &LocateDefaults,
        "The locator's default options (BIZCARD_LOCATE_*), by their keyword names.");
  m.def("frame_layout", &Layout, py::arg("frame"),
        "The frame descriptor a call would pass for this array, and whether it reads the "
        "array in place (False: a packed copy is made).");
  m.def(
      "status_text", [](int status) { return std::string(bizcard_status_text(status)); },
      py::arg("status"), "bizcard_status_text: a sentence for a status value.");
  m.def(
      "dump_text", [](int failure) { return std::string(bizcard_dump_text(failure)); },
      py::arg("failure"), "bizcard_dump_text: a sentence for a dump failure value.");
  m.def(
      "version", [] { return std::string(bizcard_version()); },
      "bizcard_version: the analysis library's version.");
  m.def("limits", &Limits, "The header's BIZCARD_* limits by name, without the prefix.");
  m.def("enumerations", &Enumerations, "The header's enumerations: {enum: {name: value}}.");
}
