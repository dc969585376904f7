// locate_tuning.h -- every figure the card locator is tuned by, named once
//
// Lengths marked "cells" are in pixels of the reduced picture, lengths marked "pixels" in
// frame pixels. The figures were set on the tuning part of the evaluation set alone
// (eval/split.tsv), never on its held-out part.
#ifndef BIZCARD_LOCATE_TUNING_H
#define BIZCARD_LOCATE_TUNING_H

#include <cstdint>

namespace bizcard {

// The reduced picture's longer side is at most this many cells; the scale is at least 2, so
// that its working memory stays under one byte per frame pixel.
inline constexpr int32_t kReducedLongSide = 400;
inline constexpr int32_t kMinScale = 2;

// Edge cells: a gradient (Sobel, |gx| + |gy|, quartered) at least this many times the
// picture's median gradient, and at least kMinEdgeGradient.
inline constexpr int32_t kEdgeGradientOverMedian = 3;
inline constexpr int32_t kMinEdgeGradient = 4;
// Regions are grown first from cells this many times the edge threshold, then from the rest.
inline constexpr int32_t kStrongSeedFactor = 4;
// A cell joins a segment when its gradient turns by less than about 22.5 degrees from the
// segment's: the square of the cosine.
inline constexpr double kAlignedCosineSquared = 0.8536;
// Segments: at least this many cells long, and thin: the spread across at most this.
inline constexpr double kMinSegmentCells = 5.0;
inline constexpr double kMaxSegmentSpread = 1.2;
// Collinear pieces of one side (broken by a finger, a print or a shadow) are joined when
// their directions differ by less than about 4 degrees (the sine), their lines lie within
// kJoinOffsetCells and the gap between them is at most their longer length.
inline constexpr double kJoinSine = 0.07;
inline constexpr double kJoinOffsetCells = 1.5;
// Collinear pieces whose brighter sides differ (a print reaching the card's edge, darker than
// the desk there and lighter elsewhere) make one more side of no set sense when they meet end
// to end: their lines as close as above, a gap of at most kJoinSine of their joint length plus
// kCornerSlackCells between them, and they overlap by no more. Room for kMaxMixedSides.
inline constexpr int32_t kMaxMixedSides = 64;
// Room kept for segments, the longest first, and for the outlines scored.
inline constexpr int32_t kMaxSegments = 400;
inline constexpr int32_t kMaxCorners = 1500;
inline constexpr int32_t kMaxCandidates = 400;
// Outlines weighed at most, kept or not: a grid of lines offers them by the ten thousand.
inline constexpr int32_t kMaxOffers = 6000;
// Outlines measured on the frame, the best ranked first.
inline constexpr int32_t kMeasuredCandidates = 60;

// Corners: two sides whose directions make at least 50 degrees (|cosine| at most 0.643),
// whose crossing lies beyond each side's end by at most kCornerReach of its length plus
// kCornerSlackCells, or inside it by at most kCornerOverlap of its length plus the slack.
inline constexpr double kMaxCornerCosine = 0.643;
inline constexpr double kCornerReach = 0.6;
inline constexpr double kCornerOverlap = 0.15;
inline constexpr double kCornerSlackCells = 3.0;
// Opposite sides of an outline turn from each other by at most about 30 degrees (cosine).
inline constexpr double kMinOppositeCosine = 0.866;

// Where a side is measured on the frame: this many places along it, each searched across the
// side for the edge within the reduced cell's reach, over a stretch along it.
inline constexpr int32_t kSidePlaces = 20;
inline constexpr double kSearchCells = 1.5;
inline constexpr double kSearchSlackPixels = 2.0;
// A place found an edge when its step is at least this share of the side's median step.
inline constexpr double kWeakStepShare = 0.4;
// A place whose edge lies farther than this from the fitted line is left out of the fit.
inline constexpr double kOutlierPixels = 2.0;
// A side of which less than this share found its edge is partly covered.
inline constexpr double kCoveredSupport = 0.7;
// An outline of which less than kCoveredSupport found its edge on the frame, but with edge
// cells along at least this share of its sides in the reduced picture, is measured again
// there: a blurred card's edge is sharp in the reduced picture and wide on the frame.
inline constexpr double kBlurredCoarseSupport = 0.9;

// Beyond a corner, from this share of the side's length to that one, a card's side has ended:
// looked at in kBeyondPlaces places there.
inline constexpr double kBeyondNear = 0.05;
inline constexpr double kBeyondFar = 0.25;
inline constexpr int32_t kBeyondPlaces = 4;

// A corner's rounding is sought along its bisector up to this share of the shorter side.
// Up to kCardRounding (the inset over the shorter side; a radius of about 6 % of it) the
// score stands; it falls to nothing at kMaxRounding (about 12 %), where phones begin.
inline constexpr double kRoundingReach = 0.12;
inline constexpr double kCardRounding = 0.025;
inline constexpr double kMaxRounding = 0.05;

// A side's step is checked again between levels from kDepthNear to kDepthFar of the shorter
// side in from it and out from it, at kDepthSteps depths (the best of them).
inline constexpr double kDepthNear = 0.035;
inline constexpr double kDepthFar = 0.085;
inline constexpr int32_t kDepthSteps = 3;
// The score stands when every seen side keeps this share of its step there, and falls to
// nothing as the least of them does.
inline constexpr double kFullDepthContrast = 0.4;

// Contrast: a side's median step against the frame's noise.
inline constexpr double kMinStepLevels = 3.0;
inline constexpr double kStepOverNoise = 1.5;
// The proportion assumed for a side hidden beyond the frame's edge or under a cover, unless
// edge cells run along this share of a side placed elsewhere in the proportion range.
inline constexpr double kCommonProportion = 1.6;
inline constexpr double kHiddenSideSupport = 0.5;

// Scores are taken down by these factors for an outline whose sides disagree on which of
// inside and outside is brighter, and for one cut by the frame's edge.
inline constexpr double kMixedSidesFactor = 0.85;
inline constexpr double kCutFactor = 0.85;
// A card cut by the frame's edge shows at least this share of its area.
inline constexpr double kMinVisibleShare = 0.5;

// Two outlines are one card when they share more than kSameCardShare of the smaller one and
// either it lies inside the other (kEnclosedShare of it) or two corners of one lie within
// kSameCornerShare of the shorter short side of corners of the other. The
// larger is the card when the smaller lies inside it (kEnclosedShare of it), covers at most
// kEnclosedArea of it, and scored at most
// 1 / kEnclosingScore times as much: a print reaching three of a card's edges outlines a
// smaller card of cleaner sides inside it.
inline constexpr double kSameCardShare = 0.5;
inline constexpr double kSameCornerShare = 0.15;
inline constexpr double kEnclosedShare = 0.9;
inline constexpr double kEnclosedArea = 0.8;
inline constexpr double kEnclosingScore = 0.8;

}  // namespace bizcard

#endif  // BIZCARD_LOCATE_TUNING_H
