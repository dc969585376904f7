// analysis_api.cpp -- the bizcard_* functions of the analysis API (bizcard_analysis.h)
//
// Each call checks the records and the frames' layout, runs the same internal analysis the
// exports run, on a view of the caller's frame and with the caller's dump directory, and
// translates its figures into the public result record. Nothing here decides an answer.
#include "bizcard_analysis.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "../analysis.h"
#include "../file_io.h"
#include "../presence/edge_threshold.h"
#include "frame_checks.h"

namespace bizcard {
namespace {

// The figures the header states rather than defines must agree with the library's.
static_assert(BIZCARD_GRID_ROWS == kReducedHeight && BIZCARD_TURNING_POINTS == kHistogramBins,
              "the header's grid and tables are the library's");
static_assert(
    (BIZCARD_MIN_PRESENCE_WIDTH + 2) / kCellSide - 2 * kLabelMargin > 0 &&
        static_cast<int64_t>((BIZCARD_MIN_PRESENCE_WIDTH + 2) / kCellSide - 2 * kLabelMargin) *
                (kReducedHeight - 2 * kLabelMargin) >=
            kMinInnerArea &&
        static_cast<int64_t>((BIZCARD_MIN_PRESENCE_WIDTH - 1 + 2) / kCellSide - 2 * kLabelMargin) *
                (kReducedHeight - 2 * kLabelMargin) <
            kMinInnerArea,
    "BIZCARD_MIN_PRESENCE_WIDTH is the narrowest frame whose inner area is judged");

// The public reasons of a failed dump are the file layer's, value for value.
static_assert(static_cast<int>(FileFailure::kNone) == BIZCARD_DUMP_OK &&
                  static_cast<int>(FileFailure::kNoFolder) == BIZCARD_DUMP_NO_FOLDER &&
                  static_cast<int>(FileFailure::kNotAFolder) == BIZCARD_DUMP_NOT_A_FOLDER &&
                  static_cast<int>(FileFailure::kPathTooLong) == BIZCARD_DUMP_PATH_TOO_LONG &&
                  static_cast<int>(FileFailure::kRefused) == BIZCARD_DUMP_REFUSED &&
                  static_cast<int>(FileFailure::kDenied) == BIZCARD_DUMP_DENIED &&
                  static_cast<int>(FileFailure::kNoSpace) == BIZCARD_DUMP_NO_SPACE &&
                  static_cast<int>(FileFailure::kWriteFailed) == BIZCARD_DUMP_WRITE_FAILED,
              "bizcard_dump_failure follows FileFailure");

// The sizes a result record has had in this ABI: without its last field, dump_failure (the
// sizeof an older header's struct would give: the field's offset rounded up to the
// struct's alignment), and whole. A program built against a header of another ABI cannot
// be told by its sizes (they may match); it links another library name instead.
constexpr size_t RoundUp(size_t size, size_t alignment) {
  return (size + alignment - 1) / alignment * alignment;
}
struct RecordSizes {
  size_t withoutDumpFailure;
  size_t whole;
};
inline constexpr RecordSizes kPresenceSizes{
    RoundUp(offsetof(bizcard_presence_result, dump_failure), alignof(bizcard_presence_result)),
    sizeof(bizcard_presence_result)};
// The comparison record's dump_failure may take what was its tail padding (on LP64 it does),
// so there both of its sizes are one.
inline constexpr RecordSizes kCompareSizes{
    RoundUp(offsetof(bizcard_compare_result, dump_failure), alignof(bizcard_compare_result)),
    sizeof(bizcard_compare_result)};
// Every accepted size holds the presence record's inputs.
static_assert(kPresenceSizes.withoutDumpFailure >=
              offsetof(bizcard_presence_result, box_capacity) + sizeof(size_t));

bool IsAcceptedSize(size_t size, const RecordSizes& sizes) {
  return size == sizes.withoutDumpFailure || size == sizes.whole;
}

bizcard_status CheckSize(const bizcard_frame* frame) {
  if (frame->height < kBandRows) {
    return BIZCARD_TOO_SHORT;
  }
  if (frame->width < kMinFrameWidth) {
    return BIZCARD_TOO_NARROW;
  }
  if (!IsAcceptedFrameSize(frame->width, frame->height)) {
    return BIZCARD_TOO_WIDE;
  }
  return BIZCARD_JUDGED;
}

bool IsValidOptions(const bizcard_options* options) {
  if (options == nullptr) {
    return true;
  }
  if (options->struct_size != sizeof(bizcard_options)) {
    return false;
  }
  return options->dump_directory == nullptr || options->dump_directory[0] != '\0';
}

DumpTarget TargetOf(const bizcard_options* options, DumpTally* tally) {
  if (options == nullptr || options->dump_directory == nullptr) {
    return DumpTarget{DumpMode::kNone, nullptr, tally};
  }
  return DumpTarget{DumpMode::kDirectory, options->dump_directory, tally};
}

bizcard_geometry PublicGeometry(const FrameGeometry& g) {
  return bizcard_geometry{g.frameWidth, g.frameHeight,  g.bandTop,
                          kBandRows,    g.reducedWidth, g.reducedHeight};
}

// The public outcome of each internal one, in the internal enums' order: the refusals before
// reading are one public outcome, the status telling them apart.
inline constexpr int kPresenceOutcomes[] = {
    BIZCARD_PRESENCE_NOT_STARTED,      BIZCARD_PRESENCE_NOT_STARTED,
    BIZCARD_PRESENCE_NO_MEMORY,        BIZCARD_PRESENCE_CONTRAST_FAILED,
    BIZCARD_PRESENCE_NO_COMPONENT_SET, BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL,
    BIZCARD_PRESENCE_NO_COMPONENTS,    BIZCARD_PRESENCE_NONE_ACCEPTED,
    BIZCARD_PRESENCE_MAP_REFUSED,      BIZCARD_PRESENCE_FULL_COURSE,
};
static_assert(std::size(kPresenceOutcomes) ==
              static_cast<size_t>(PresenceOutcome::kFullCourse) + 1);
inline constexpr int kCompareOutcomes[] = {
    BIZCARD_COMPARE_NOT_STARTED,      BIZCARD_COMPARE_NOT_STARTED, BIZCARD_COMPARE_NO_MEMORY,
    BIZCARD_COMPARE_NOTHING_COMPARED, BIZCARD_COMPARE_JUDGED,
};
static_assert(std::size(kCompareOutcomes) == static_cast<size_t>(CompareOutcome::kJudged) + 1);

int PublicOutcome(PresenceOutcome outcome) {
  return kPresenceOutcomes[static_cast<size_t>(outcome)];
}

int PublicOutcome(CompareOutcome outcome) {
  return kCompareOutcomes[static_cast<size_t>(outcome)];
}

// Clears the record to "nothing reached" under `status`: what a refusal leaves, and where a
// call that runs starts filling it. The caller's box array is left alone.
bizcard_status ResetPresence(bizcard_presence_result* result, bizcard_status status) {
  bizcard_box* const boxes = result->boxes;
  const size_t capacity = result->box_capacity;
  std::memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
  result->boxes = boxes;
  result->box_capacity = capacity;
  result->status = status;
  result->outcome = BIZCARD_PRESENCE_NOT_STARTED;
  result->histogram_total = result->contrast_first = result->contrast_last = -1;
  result->contrast_tail = result->contrast_span = result->contrast_needed = -1;
  result->selected_bin = result->threshold = -1;
  return status;
}

// The same for a comparison's record.
bizcard_status ResetComparison(bizcard_compare_result* result, bizcard_status status) {
  std::memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
  result->status = status;
  result->outcome = BIZCARD_COMPARE_NOT_STARTED;
  return status;
}

void FillContrast(const EdgeContrast& c, bizcard_presence_result* result) {
  result->histogram_total = c.total;
  result->contrast_first = c.first;
  result->contrast_last = c.last;
  result->contrast_tail = c.t;
  result->contrast_span = c.span;
  result->contrast_needed = c.needed;
}

void FillThreshold(const EdgeThreshold& t, bizcard_presence_result* result) {
  result->selected_bin = t.selected;
  result->threshold = t.threshold;
  result->turning_point_count = t.pointCount;
  std::memcpy(result->turning_points, t.points, sizeof result->turning_points);
}

void FillComponents(const PresenceFigures& f, bizcard_presence_result* result) {
  result->component_count = static_cast<size_t>(f.componentCount);
  result->boxes_written = f.boxesWritten;
  result->accepted_count = static_cast<size_t>(f.acceptedCount);
  result->accepted_area = f.acceptedArea;
  result->inner_area = f.innerArea;
}

// The figures of a call that got past the checks, section by section of the record.
void FillPresence(const PresenceFigures& f, const DumpTally& tally,
                  bizcard_presence_result* result) {
  result->answer = f.verdict;
  result->outcome = PublicOutcome(f.outcome);
  result->geometry = PublicGeometry(f.geometry);
  FillContrast(f.contrast, result);
  FillThreshold(f.threshold, result);
  FillComponents(f, result);
  result->dumps_written = tally.written;
  result->dumps_failed = tally.failed;
  result->dump_failure = static_cast<int>(tally.firstFailure);
}

bizcard_status PresenceStatus(const PresenceFigures& f, int32_t width) {
  if (f.outcome == PresenceOutcome::kStoreRefused || f.labellingRefused) {
    return BIZCARD_NO_MEMORY;
  }
  if (width < BIZCARD_MIN_PRESENCE_WIDTH) {
    return BIZCARD_TOO_NARROW;
  }
  return BIZCARD_JUDGED;
}

// The analyses on a record of the whole size, whose struct_size is set by the caller.
bizcard_status Compare(bool still, const bizcard_frame* current, const bizcard_frame* previous,
                       const bizcard_options* options, bizcard_compare_result* result) {
  if (!IsValidOptions(options)) {
    return ResetComparison(result, BIZCARD_BAD_RECORD);
  }
  // A NULL frame is reported before a bad layout of the other one.
  if (IsNullFrame(current) || IsNullFrame(previous)) {
    return ResetComparison(result, BIZCARD_NULL_FRAME);
  }
  for (const bizcard_frame* frame : {current, previous}) {
    const bizcard_status status = CheckLayout(frame);
    if (status != BIZCARD_JUDGED) {
      return ResetComparison(result, status);
    }
  }
  if (current->width != previous->width || current->height != previous->height) {
    return ResetComparison(result, BIZCARD_SIZE_MISMATCH);
  }
  const bizcard_status size = CheckSize(current);
  if (size != BIZCARD_JUDGED) {
    return ResetComparison(result, size);
  }

  DumpTally tally{};
  CompareFigures f{};
  const FrameView currentView = ViewOf(current);
  const FrameView previousView = ViewOf(previous);
  const DumpTarget target = TargetOf(options, &tally);
  if (still) {
    AnalyzeStill(currentView, previousView, target, &f);
  } else {
    AnalyzeChange(currentView, previousView, target, &f);
  }
  ResetComparison(result, BIZCARD_JUDGED);
  result->answer = f.verdict;
  result->outcome = PublicOutcome(f.outcome);
  if (f.outcome >= CompareOutcome::kStoreRefused) {
    result->geometry = PublicGeometry(f.geometry);
    result->first_row = kCompareWindowMargin;
    result->last_row = f.geometry.reducedHeight - 1 - kCompareWindowMargin;
    result->first_column = f.firstColumn;
    result->last_column = f.lastColumn;
  }
  result->changed = f.changed;
  result->compared = f.compared;
  result->dumps_written = tally.written;
  result->dumps_failed = tally.failed;
  result->dump_failure = static_cast<int>(tally.firstFailure);
  const bizcard_status status = f.outcome == CompareOutcome::kStoreRefused ? BIZCARD_NO_MEMORY
                                : f.outcome == CompareOutcome::kNothingCompared
                                    ? BIZCARD_NOTHING_COMPARED
                                    : BIZCARD_JUDGED;
  result->status = status;
  if (status != BIZCARD_JUDGED) {
    result->answer = 0;
  }
  return status;
}

bizcard_status Presence(const bizcard_frame* frame, const bizcard_options* options,
                        bizcard_presence_result* result) {
  if (!IsValidOptions(options)) {
    return ResetPresence(result, BIZCARD_BAD_RECORD);
  }
  bizcard_status status = CheckFrame(frame);
  if (status == BIZCARD_JUDGED) {
    status = CheckSize(frame);
  }
  if (status != BIZCARD_JUDGED) {
    return ResetPresence(result, status);
  }

  DumpTally tally{};
  PresenceFigures f{};
  // The boxes go straight into the caller's array; a NULL array takes none.
  f.boxes = result->boxes;
  f.boxCapacity = result->boxes == nullptr ? 0 : result->box_capacity;
  AnalyzePresence(ViewOf(frame), TargetOf(options, &tally), &f);
  ResetPresence(result, BIZCARD_JUDGED);
  FillPresence(f, tally, result);
  status = PresenceStatus(f, frame->width);
  result->status = status;
  if (status != BIZCARD_JUDGED) {
    result->answer = 0;
  }
  return status;
}

// A comparison into a record of the caller's, of any accepted size.
bizcard_status CompareInto(bool still, const bizcard_frame* current, const bizcard_frame* previous,
                           const bizcard_options* options, bizcard_compare_result* result) {
  if (result == nullptr) {
    return BIZCARD_BAD_RECORD;
  }
  const size_t size = result->struct_size;
  if (!IsAcceptedSize(size, kCompareSizes)) {
    return BIZCARD_BAD_RECORD;
  }
  bizcard_compare_result full{};
  const bizcard_status status = Compare(still, current, previous, options, &full);
  Deliver(&full, result, size);
  return status;
}

}  // namespace
}  // namespace bizcard

extern "C" {

BIZCARD_ANALYSIS_API const char* BIZCARD_ANALYSIS_CALL bizcard_status_text(int status) {
  switch (status) {
    case BIZCARD_UNFILLED:
      return "unfilled: no call has filled this record";
    case BIZCARD_JUDGED:
      return "judged: the answer stands";
    case BIZCARD_NULL_FRAME:
      return "no frame: the frame or its pixels are NULL";
    case BIZCARD_TOO_SHORT:
      return "frame too short: fewer than 938 rows";
    case BIZCARD_TOO_NARROW:
      return "frame too narrow: fewer than 2 columns, or 85 or fewer for a card to be seen";
    case BIZCARD_TOO_WIDE:
      return "frame too wide: more than 262145 columns";
    case BIZCARD_BAD_LAYOUT:
      return "bad frame layout: the step is below 1, the rows overlap, or the frame's extent "
             "overflows an address";
    case BIZCARD_SIZE_MISMATCH:
      return "the two frames differ in width or height";
    case BIZCARD_NO_MEMORY:
      return "out of memory: the working memory could not be obtained";
    case BIZCARD_NOTHING_COMPARED:
      return "nothing compared: the frame is too narrow for the comparison window";
    case BIZCARD_BAD_RECORD:
      return "bad record: a NULL result, a struct_size this library does not accept, or invalid "
             "options";
    case BIZCARD_FRAME_TOO_SMALL:
      return "frame too small to locate cards in: fewer than 64 rows or columns";
    case BIZCARD_FRAME_TOO_LARGE:
      return "frame too large to locate cards in: more than 262145 columns, 65536 rows or 2^28 "
             "pixels";
    case BIZCARD_BAD_AREA:
      return "bad area: the area to examine is smaller than 64 x 64 pixels or reaches outside "
             "the frame";
    case BIZCARD_TIME_NOT_FORWARD:
      return "time not forward: the frame's time is not later than the previous frame's";
    case BIZCARD_BUFFER_TOO_SMALL:
      return "work buffer too small: the trigger's work buffer cannot hold a frame of this size";
    default:
      return "unknown status";
  }
}

BIZCARD_ANALYSIS_API const char* BIZCARD_ANALYSIS_CALL bizcard_dump_text(int failure) {
  switch (failure) {
    case BIZCARD_DUMP_OK:
      return "no bitmap failed";
    case BIZCARD_DUMP_NO_FOLDER:
      return "the dump directory does not exist";
    case BIZCARD_DUMP_NOT_A_FOLDER:
      return "the dump directory's name is taken by something other than a directory";
    case BIZCARD_DUMP_PATH_TOO_LONG:
      return "the dump directory's path with a file name is too long";
    case BIZCARD_DUMP_REFUSED:
      return "refused: the file's name holds a link, a FIFO, a device, a directory or another "
             "user's file";
    case BIZCARD_DUMP_DENIED:
      return "access to the dump directory or the file was denied";
    case BIZCARD_DUMP_NO_SPACE:
      return "no space: the disk, a quota or the file size limit is full";
    case BIZCARD_DUMP_WRITE_FAILED:
      return "a write, setting the file's length or closing it failed";
    default:
      return "unknown";
  }
}

BIZCARD_ANALYSIS_API const char* BIZCARD_ANALYSIS_CALL bizcard_version(void) {
  return BIZCARD_VERSION_STRING;
}

BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_check_frame(const bizcard_frame* frame, bizcard_geometry* geometry) {
  using namespace bizcard;
  bizcard_status status = CheckFrame(frame);
  if (status == BIZCARD_JUDGED) {
    status = CheckSize(frame);
  }
  if (status == BIZCARD_JUDGED && geometry != nullptr) {
    *geometry = PublicGeometry(ComputeGeometry(frame->width, frame->height));
  }
  return status;
}

BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL bizcard_presence(
    const bizcard_frame* frame, const bizcard_options* options, bizcard_presence_result* result) {
  using namespace bizcard;
  if (result == nullptr) {
    return BIZCARD_BAD_RECORD;
  }
  const size_t size = result->struct_size;
  if (!IsAcceptedSize(size, kPresenceSizes)) {
    return BIZCARD_BAD_RECORD;
  }
  // Filled whole here, then the part the caller's size holds; the inputs are in every size.
  bizcard_presence_result full{};
  full.boxes = result->boxes;
  full.box_capacity = result->box_capacity;
  const bizcard_status status = Presence(frame, options, &full);
  Deliver(&full, result, size);
  return status;
}

BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_change(const bizcard_frame* current, const bizcard_frame* previous,
               const bizcard_options* options, bizcard_compare_result* result) {
  return bizcard::CompareInto(false, current, previous, options, result);
}

BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_still(const bizcard_frame* current, const bizcard_frame* previous,
              const bizcard_options* options, bizcard_compare_result* result) {
  return bizcard::CompareInto(true, current, previous, options, result);
}

}  // extern "C"
