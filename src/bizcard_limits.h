// bizcard_limits.h -- every limit that decides an answer, named once
//
// The analyses and the benchmarks take their figures from here. The limits a user sees are
// defined in the public header (bizcard_analysis.h, BIZCARD_*), which the tool and the
// bindings read, and are taken from there, so that each still has one definition. Percentages are
// whole numbers and are applied by cross-multiplication in 64 bits (100 * part against
// percent * whole), so no rounding enters a verdict. Constants that only shape one step's
// arithmetic (the edge-threshold search, the kernels' lane widths) live in that step's file.
#ifndef BIZCARD_LIMITS_H
#define BIZCARD_LIMITS_H

#include <cstdint>

#include "bizcard_analysis.h"

namespace bizcard {

// ---------------------------------------------------------------------------------------
// Frames and the scan band

inline constexpr int32_t kBandRows =
    BIZCARD_BAND_ROWS;  // frame rows examined; fewer rows are refused
inline constexpr int32_t kMinFrameWidth =
    BIZCARD_MIN_WIDTH;  // narrower frames hold no reduced column
inline constexpr int32_t kCellSide =
    BIZCARD_CELL_SIDE;  // frame pixels a reduced cell stands for, each way
inline constexpr int32_t kReducedHeight = (kBandRows + kCellSide - 1) / kCellSide;  // 235
// Component coordinates are 16-bit: frames whose grid is wider ((W + 2) / 4 above this) are
// refused, and labelling refuses maps with a longer side.
inline constexpr int32_t kMaxGridSide = BIZCARD_MAX_GRID_WIDTH;

// ---------------------------------------------------------------------------------------
// Comparisons (ChkBizcardChange, ChkBizcardStill)

// Cells left out on every side of the block-mean planes by the comparison window.
inline constexpr int32_t kCompareWindowMargin = BIZCARD_WINDOW_MARGIN;
// A place changed when its two horizontal gradients differ by more than this.
inline constexpr uint8_t kGradientTolerance = BIZCARD_GRADIENT_TOLERANCE;
// Changed when at least this share of the compared places changed.
inline constexpr int64_t kChangePercent = BIZCARD_CHANGE_PERCENT;
// Still when at most this share of the compared places (right half only) changed.
inline constexpr int64_t kStillPercent = BIZCARD_STILL_PERCENT;

// ---------------------------------------------------------------------------------------
// Presence (ChkBizcardIn)

// The contrast test: the strongest differences, this share of all, mark the histogram's tail.
inline constexpr int64_t kContrastTailPercent = BIZCARD_CONTRAST_TAIL_PERCENT;
// The contrast test passes only when the non-empty bins span more than this.
inline constexpr int32_t kMinContrastSpan = BIZCARD_MIN_CONTRAST_SPAN;
// Cells left out on every side of the edge map by labelling, the inner area and the
// component picture. Equal to the comparison window's margin by chance, not by design.
inline constexpr int32_t kLabelMargin = BIZCARD_LABEL_MARGIN;
// Edge-map cells darker than this are labelled.
inline constexpr uint8_t kDarkCellLimit = 128;
// One component record is set aside for every this many labelled cells; more components
// than that give up the labelling.
inline constexpr int32_t kCellsPerComponent = BIZCARD_CELLS_PER_COMPONENT;
// Inner areas (in cells) below this are not screened at all.
inline constexpr int64_t kMinInnerArea = BIZCARD_MIN_INNER_AREA;

// Screening: a component is accepted when its box (width and height as right - left and
// bottom - top, area their product) passes every one of these.
inline constexpr int64_t kMinBoxSide = BIZCARD_MIN_BOX_SIDE;  // box width and height at least this
inline constexpr int64_t kMinBoxArea = BIZCARD_MIN_BOX_AREA;  // box area at least this
// A box both wider than the first share of the inner width and taller than the second share
// of the inner height spans the view (a frame, an edge of the desk), not a card.
inline constexpr int64_t kSpanningWidthPercent = BIZCARD_SPANNING_WIDTH_PERCENT;
inline constexpr int64_t kSpanningHeightPercent = BIZCARD_SPANNING_HEIGHT_PERCENT;
inline constexpr int64_t kMaxBoxAreaPercent =
    BIZCARD_MAX_BOX_AREA_PERCENT;  // box area at most this share of the inner area
inline constexpr int64_t kMaxTallness =
    BIZCARD_MAX_TALLNESS;  // box height at most this times its width
inline constexpr int64_t kMinFillPercent =
    BIZCARD_MIN_FILL_PERCENT;  // cells at least this share of the box area
inline constexpr int64_t kMaxFillPercent =
    BIZCARD_MAX_FILL_PERCENT;  // cells below this share of the box area

// A card is present when the accepted boxes cover at least this share of the inner area.
inline constexpr int64_t kPresencePercent = BIZCARD_PRESENCE_PERCENT;

}  // namespace bizcard

#endif  // BIZCARD_LIMITS_H
