// analysis.h -- the library's internal interface: each analysis with its figures
//
// The exports answer 1 or 0 and nothing else. The project's own tools, tests and benchmarks
// link the library statically and call the analyses here instead, to learn why an answer
// came out as it did and to choose where the diagnostic bitmaps go. The exports are thin
// wrappers over these functions: there is one code path.
#ifndef BIZCARD_ANALYSIS_H
#define BIZCARD_ANALYSIS_H

#include <cstdint>
#include <vector>

#include "diag/dump_target.h"
#include "geometry.h"
#include "presence/screen_failure.h"

namespace bizcard {

// ---------------------------------------------------------------------------------------
// Comparison: ChkBizcardChange and ChkBizcardStill

enum class CompareOutcome : uint8_t {
  kNullFrame,        // a frame pointer was null: 0, nothing obtained or written
  kRefusedSize,      // H < 938, W < 2 or w > 65536: 0, nothing obtained or written
  kStoreRefused,     // the planes block could not be obtained: 0, nothing written
  kNothingCompared,  // the window held no place: 0, all six dumps written
  kJudged,           // the verdict stands on changed against compared
};

struct CompareFigures {
  CompareOutcome outcome;
  FrameGeometry geometry;  // valid from kStoreRefused on
  int32_t firstColumn;     // first column of the window: 10, or (w >> 1) + 10 for stillness
  int32_t lastColumn;      // w - 11
  int32_t changed;         // places whose gradients differ by more than 10
  int32_t compared;        // places tested
  int32_t verdict;         // the export's answer, 1 or 0
};

// Has the picture changed from `previous` to `current`? Returns what ChkBizcardChange
// returns; `figures` (may be null) receives the figures behind it.
int32_t AnalyzeChange(const uint8_t* current, const uint8_t* previous, int32_t width,
                      int32_t height, const DumpTarget& dumps, CompareFigures* figures);

// Does the picture stand still? Returns what ChkBizcardStill returns.
int32_t AnalyzeStill(const uint8_t* current, const uint8_t* previous, int32_t width, int32_t height,
                     const DumpTarget& dumps, CompareFigures* figures);

// ---------------------------------------------------------------------------------------
// Presence: ChkBizcardIn

enum class PresenceOutcome : uint8_t {
  kNullFrame,          // 0, nothing obtained or written
  kRefusedSize,        // 0, nothing obtained or written
  kStoreRefused,       // the planes block could not be obtained: 0, nothing written
  kContrastFailed,     // the edge histogram shows too little contrast: 0, two dumps
  kNoComponentSet,     // labelling gave no set: 0, four dumps
  kInnerAreaTooSmall,  // (w - 20) * 215 < 400: 0, four dumps
  kNoComponents,       // the set holds no component: 0, four dumps
  kNoneAccepted,       // screening accepted no component: 0, four dumps
  kMapRefused,         // the component picture could not be obtained: verdict, four dumps
  kFullCourse,         // verdict, five dumps
};

// One component as screening saw it, in the grid's cell coordinates (bounds inclusive).
struct ComponentBox {
  uint16_t left;
  uint16_t top;
  uint16_t right;
  uint16_t bottom;
  int32_t pixelCount;
  bool accepted;                  // passed every screening condition
  ScreenFailure failedCondition;  // the first condition it failed; kNone when accepted,
                                  // kNotScreened when the inner area was too small
};

struct PresenceFigures {
  PresenceOutcome outcome;
  FrameGeometry geometry;  // valid from kStoreRefused on
  // Contrast test on the edge histogram (valid from kContrastFailed on; -1 when absent).
  int32_t histogramTotal;  // sum of all bins
  int32_t contrastFirst;   // lowest non-empty bin
  int32_t contrastLast;    // highest non-empty bin above it
  int32_t contrastT;       // the bin where the strongest 5 % of differences begin
  int32_t contrastSpan;    // last - first; must exceed 60
  // Threshold (valid from kNoComponentSet on).
  int32_t selectedBin;  // v, from the edge-threshold selection
  int32_t threshold;    // T, the edge map's threshold
  int32_t turningPoints[256];
  int32_t turningPointCount;
  // Components (valid from kInnerAreaTooSmall on).
  int32_t componentCount;
  int32_t acceptedCount;
  int64_t acceptedArea;  // sum of the accepted boxes' areas
  int64_t innerArea;     // (w - 20) * 215; card present when 100 * acceptedArea >= 5 * innerArea
  std::vector<ComponentBox> boxes;  // every component, in labelling order
  int32_t verdict;                  // the export's answer, 1 or 0
};

// Is a card present in `frame`? Returns what ChkBizcardIn returns.
int32_t AnalyzePresence(const uint8_t* frame, int32_t width, int32_t height,
                        const DumpTarget& dumps, PresenceFigures* figures);

}  // namespace bizcard

#endif  // BIZCARD_ANALYSIS_H
