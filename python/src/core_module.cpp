// core_module.cpp -- bizcard._core: the analysis API (bizcard_analysis.h) over numpy arrays
//
// Each call turns its arrays into frame descriptors, runs the C call with the GIL released
// and hands back the result record as a dict; the package (bizcard/__init__.py) makes the
// result objects and enums of it. The one object, Trigger, owns a capture trigger's work
// buffer and serialises the calls on it with a mutex of its own. Arrays whose rows the
// descriptor can address (any row stride, negative too, and a positive column stride) are
// read in place; others are copied once into packed rows, and only when the call reads frames
// of their size at all (the scan band's sizes for the three analyses, the locator's own for
// bizcard_locate, bizcard_motion and the trigger).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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

void SetLocateChoice(const LocateChoice& choice, bizcard_locate_options* options) {
  options->min_area_share = choice.minAreaShare;
  options->max_area_share = choice.maxAreaShare;
  options->min_proportion = choice.minProportion;
  options->max_proportion = choice.maxProportion;
  options->min_score = choice.minScore;
}

py::tuple CardTuple(const bizcard_card& c) {
  py::list corners(4);
  for (size_t k = 0; k < 4; ++k) {
    corners[k] = py::make_tuple(c.corners[k].x, c.corners[k].y);
  }
  return py::make_tuple(corners, c.score, c.long_side, c.short_side, c.cut, c.covered);
}

py::dict LocateDict(const bizcard_locate_result& r) {
  py::dict d;
  d["status"] = r.status;
  d["answer"] = r.answer;
  d["card_count"] = r.card_count;
  py::list cards(r.cards_written);
  for (size_t i = 0; i < r.cards_written; ++i) {
    cards[i] = CardTuple(r.cards[i]);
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
  SetLocateChoice(choice, &options);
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

// The motion measure's options as the package passes them, checked there as the library
// checks them; the area is (left, top, right, bottom), all 0 for the whole frame.
struct MotionChoice {
  std::array<int, 4> area;
  double noiseFactor;
  double minRegionShare;
  double driftTolerance;
};

void SetMotionChoice(const MotionChoice& choice, bizcard_motion_options* options) {
  options->area = bizcard_rect{choice.area[0], choice.area[1], choice.area[2], choice.area[3]};
  options->noise_factor = choice.noiseFactor;
  options->min_region_share = choice.minRegionShare;
  options->drift_tolerance = choice.driftTolerance;
}

py::dict MotionDict(const bizcard_motion_result& r) {
  py::dict d;
  d["status"] = r.status;
  d["moved"] = r.moved;
  d["steady"] = r.steady;
  d["moved_share"] = r.moved_share;
  d["region_count"] = r.region_count;
  py::list regions(r.regions_written);
  for (size_t i = 0; i < r.regions_written; ++i) {
    const bizcard_rect& a = r.regions[i];
    regions[i] = py::make_tuple(a.left, a.top, a.right, a.bottom);
  }
  d["regions"] = regions;
  d["brightness_shift"] = r.brightness_shift;
  d["gain"] = r.gain;
  d["noise"] = r.noise;
  d["scale"] = r.scale;
  d["dumps_written"] = r.dumps_written;
  d["dumps_failed"] = r.dumps_failed;
  d["dump_failure"] = r.dump_failure;
  return d;
}

py::dict Motion(const py::handle& current, const py::handle& previous,
                const std::optional<std::string>& dumps, const MotionChoice& choice) {
  HeldFrame heldCurrent = DescribeFrame(current, "current");
  HeldFrame heldPrevious = DescribeFrame(previous, "previous");
  CheckPair(heldCurrent, heldPrevious);
  if (LocateSizeIsRead(heldCurrent.frame)) {
    Pack(&heldCurrent);
    Pack(&heldPrevious);
  }
  bizcard_motion_options options;
  bizcard_motion_options_init(&options);
  options.dump_directory = dumps ? dumps->c_str() : nullptr;
  SetMotionChoice(choice, &options);
  // Room for every region the measure reports: one call always suffices.
  std::array<bizcard_rect, BIZCARD_MAX_MOTION_REGIONS> regions{};
  bizcard_motion_result result;
  bizcard_motion_result_init(&result);
  result.regions = regions.data();
  result.region_capacity = regions.size();
  {
    py::gil_scoped_release release;
    bizcard_motion(&heldCurrent.frame, &heldPrevious.frame, &options, &result);
  }
  return MotionDict(result);
}

py::dict MotionDefaults() {
  py::dict d;
  d["noise_factor"] = BIZCARD_MOTION_NOISE_FACTOR;
  d["min_region_share"] = BIZCARD_MOTION_MIN_REGION_SHARE;
  d["drift_tolerance"] = BIZCARD_MOTION_DRIFT_TOLERANCE;
  return d;
}

// A capture trigger with its own work buffer. The buffer serves the largest frame size fed so
// far; a larger frame gets a new one, and since its size differs from the previous frame's,
// the trigger starts over there as the library itself would. The mutex is only ever taken
// with the GIL released: a thread holding it must be able to take the GIL back.
class Trigger {
 public:
  Trigger(int settleMs, const LocateChoice& locate, const MotionChoice& motion) {
    bizcard_locate_options_init(&locate_);
    SetLocateChoice(locate, &locate_);
    bizcard_motion_options_init(&motion_);
    SetMotionChoice(motion, &motion_);
    bizcard_trigger_options_init(&options_);
    options_.locate = &locate_;
    options_.motion = &motion_;
    options_.settle_ms = settleMs;
    // Room for the smallest frame the locator takes, so that every frame has a trigger to be
    // refused or judged by.
    const size_t bytes =
        bizcard_trigger_work_size(BIZCARD_LOCATE_MIN_SIDE, BIZCARD_LOCATE_MIN_SIDE);
    std::unique_ptr<double[]> work = Allocate(bytes);
    if (!work) {
      throw std::bad_alloc();
    }
    if (!Start(&trigger_, work.get(), bytes)) {
      throw std::runtime_error("bizcard_trigger_start refused a work buffer of " +
                               std::to_string(bytes) + " bytes");
    }
    work_ = std::move(work);
    workBytes_ = bytes;
  }

  Trigger(const Trigger&) = delete;
  Trigger& operator=(const Trigger&) = delete;

  py::dict Feed(const py::handle& object, int64_t timeMs) {
    const HeldFrame held = TakeFrame(object, "frame", &LocateSizeIsRead);
    bizcard_trigger_result result;
    bizcard_trigger_result_init(&result);
    int64_t fired = 0;
    std::optional<int64_t> previousTime;
    {
      py::gil_scoped_release release;
      const std::lock_guard<std::mutex> lock(mutex_);
      if (seen_) {
        previousTime = lastTime_;
      }
      FeedLocked(held.frame, timeMs, &result);
      fired = firedBefore_ + lastFired_;
    }
    py::dict d;
    d["status"] = result.status;
    d["state"] = result.state;
    d["restarted"] = result.restarted;
    d["card"] = result.has_card != 0 ? py::object(CardTuple(result.card)) : py::none();
    d["card_count"] = result.card_count;
    d["steady_ms"] = result.steady_ms;
    d["moved_share"] = result.moved_share;
    d["brightness_shift"] = result.brightness_shift;
    d["fired"] = result.status == BIZCARD_JUDGED ? fired : 0;
    d["previous_time_ms"] = previousTime;
    return d;
  }

  void Reset() {
    py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(mutex_);
    // The buffer was taken once; it takes it again.
    Start(&trigger_, work_.get(), workBytes_);
    seen_ = false;
    lastTime_ = 0;
    firedBefore_ = 0;
    lastFired_ = 0;
  }

  size_t WorkBytes() {
    py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(mutex_);
    return workBytes_;
  }

 private:
  // Aligned for a double, as the library wants its buffer; nullptr when refused.
  static std::unique_ptr<double[]> Allocate(size_t bytes) {
    const size_t doubles = bytes / sizeof(double) + 1;
    return std::unique_ptr<double[]>(new (std::nothrow) double[doubles]);
  }

  static bool Start(bizcard_trigger* trigger, double* work, size_t bytes) {
    *trigger = bizcard_trigger{};
    trigger->struct_size = sizeof *trigger;
    return bizcard_trigger_start(trigger, work, bytes) == BIZCARD_JUDGED;
  }

  void Remember(int64_t timeMs, const bizcard_trigger_result& result) {
    seen_ = true;
    lastTime_ = timeMs;
    lastFired_ = result.fired;
  }

  void FeedLocked(const bizcard_frame& frame, int64_t timeMs, bizcard_trigger_result* result) {
    if (bizcard_trigger_feed(&trigger_, &frame, timeMs, &options_, result) == BIZCARD_JUDGED) {
      Remember(timeMs, *result);
    }
    if (result->status != BIZCARD_BUFFER_TOO_SMALL) {
      return;
    }
    // Every check the library makes before the buffer's has passed; the time, which it holds
    // against the previous frame's next, is held here, since a new trigger has seen no frame.
    // The new one replaces the old only once it has judged the frame: a refused frame leaves
    // the trigger as it was.
    if (seen_ && timeMs <= lastTime_) {
      result->status = BIZCARD_TIME_NOT_FORWARD;
      return;
    }
    const size_t needed = bizcard_trigger_work_size(frame.width, frame.height);
    std::unique_ptr<double[]> work = Allocate(needed);
    if (!work) {
      result->status = BIZCARD_NO_MEMORY;
      return;
    }
    bizcard_trigger next{};
    if (!Start(&next, work.get(), needed) ||
        bizcard_trigger_feed(&next, &frame, timeMs, &options_, result) != BIZCARD_JUDGED) {
      return;
    }
    result->restarted = seen_ ? 1 : 0;
    firedBefore_ += lastFired_;
    trigger_ = next;
    work_ = std::move(work);
    workBytes_ = needed;
    Remember(timeMs, *result);
  }

  std::mutex mutex_;
  bizcard_locate_options locate_{};
  bizcard_motion_options motion_{};
  bizcard_trigger_options options_{};
  bizcard_trigger trigger_{};
  std::unique_ptr<double[]> work_;
  size_t workBytes_ = 0;
  bool seen_ = false;        // a frame has been judged since the start
  int64_t lastTime_ = 0;     // and this was its time
  int64_t firedBefore_ = 0;  // ready fired on the buffers given up since the start
  int64_t lastFired_ = 0;    // and on this one, as of its last judged frame
};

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
  BIZCARD_LIMIT(MAX_MOTION_REGIONS);
  BIZCARD_LIMIT(MOTION_SHAKE_PIXELS);
  BIZCARD_LIMIT(TRIGGER_SETTLE_MS);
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
  py::dict trigger;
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
  BIZCARD_NAME(status, BIZCARD_, BAD_AREA);
  BIZCARD_NAME(status, BIZCARD_, TIME_NOT_FORWARD);
  BIZCARD_NAME(status, BIZCARD_, BUFFER_TOO_SMALL);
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
  BIZCARD_NAME(trigger, BIZCARD_TRIGGER_, NONE);
  BIZCARD_NAME(trigger, BIZCARD_TRIGGER_, EMPTY);
  BIZCARD_NAME(trigger, BIZCARD_TRIGGER_, MOVING);
  BIZCARD_NAME(trigger, BIZCARD_TRIGGER_, SETTLING);
  BIZCARD_NAME(trigger, BIZCARD_TRIGGER_, READY);
  BIZCARD_NAME(trigger, BIZCARD_TRIGGER_, HOLDING);
  BIZCARD_NAME(trigger, BIZCARD_TRIGGER_, LEFT);
#undef BIZCARD_NAME
  py::dict d;
  d["Status"] = status;
  d["PresenceOutcome"] = presence;
  d["Screening"] = screening;
  d["CompareOutcome"] = compare;
  d["DumpFailure"] = dumpFailure;
  d["Miss"] = miss;
  d["TriggerState"] = trigger;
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
  m.def(
      "motion",
      [](const py::handle& current, const py::handle& previous,
         const std::optional<std::string>& dumps, const std::array<int, 4>& area,
         double noiseFactor, double minRegionShare, double driftTolerance) {
        return Motion(current, previous, dumps,
                      MotionChoice{area, noiseFactor, minRegionShare, driftTolerance});
      },
      py::arg("current"), py::arg("previous"), py::arg("dumps") = py::none(), py::kw_only(),
      py::arg("area") = std::array<int, 4>{0, 0, 0, 0},
      py::arg("noise_factor") = BIZCARD_MOTION_NOISE_FACTOR,
      py::arg("min_region_share") = BIZCARD_MOTION_MIN_REGION_SHARE,
      py::arg("drift_tolerance") = BIZCARD_MOTION_DRIFT_TOLERANCE,
      "bizcard_motion on two 2-D uint8 arrays of one shape; dumps is an encoded directory "
      "path or None.");
  m.def("motion_defaults", &MotionDefaults,
        "The motion measure's default options (BIZCARD_MOTION_*), by their keyword names.");
  py::class_<Trigger>(m, "Trigger",
                      "A capture trigger on a work buffer of its own. Calls on one Trigger are "
                      "serialised by its lock (safe from several threads, never parallel); "
                      "different Triggers run in parallel.")
      .def(py::init([](int settleMs, double minAreaShare, double maxAreaShare, double minProportion,
                       double maxProportion, double minScore, const std::array<int, 4>& area,
                       double noiseFactor, double minRegionShare, double driftTolerance) {
             return std::make_unique<Trigger>(
                 settleMs,
                 LocateChoice{minAreaShare, maxAreaShare, minProportion, maxProportion, minScore},
                 MotionChoice{area, noiseFactor, minRegionShare, driftTolerance});
           }),
           py::kw_only(), py::arg("settle_ms") = BIZCARD_TRIGGER_SETTLE_MS,
           py::arg("min_area_share") = BIZCARD_LOCATE_MIN_AREA_SHARE,
           py::arg("max_area_share") = BIZCARD_LOCATE_MAX_AREA_SHARE,
           py::arg("min_proportion") = BIZCARD_LOCATE_MIN_PROPORTION,
           py::arg("max_proportion") = BIZCARD_LOCATE_MAX_PROPORTION,
           py::arg("min_score") = BIZCARD_LOCATE_MIN_SCORE,
           py::arg("area") = std::array<int, 4>{0, 0, 0, 0},
           py::arg("noise_factor") = BIZCARD_MOTION_NOISE_FACTOR,
           py::arg("min_region_share") = BIZCARD_MOTION_MIN_REGION_SHARE,
           py::arg("drift_tolerance") = BIZCARD_MOTION_DRIFT_TOLERANCE)
      .def("feed", &Trigger::Feed, py::arg("frame"), py::arg("time_ms"),
           "bizcard_trigger_feed on a 2-D uint8 array taken at time_ms.")
      .def("reset", &Trigger::Reset, "Starts over: the next frame is a first frame.")
      .def("work_size", &Trigger::WorkBytes, "Bytes of the work buffer held now.");
  m.def(
      "trigger_state_text",
      [](int state) { return std::string(bizcard_trigger_state_text(state)); }, py::arg("state"),
      "bizcard_trigger_state_text: a sentence for a trigger state value.");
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
