// motion_tuning.h -- every figure the motion measure is tuned by, named once
//
// Levels of places are kept as 16 times a block's mean ("units"): a place of 4 x 4 pixels is
// its plain sum, and a grey level is 16 units at every scale.
#ifndef BIZCARD_MOTION_TUNING_H
#define BIZCARD_MOTION_TUNING_H

#include <cstdint>

namespace bizcard {

// Places are squares of kBaseScale pixels, or of a power of two times that when the area
// would otherwise hold more than kMaxPlaces places: 4 keeps a 3-pixel move of an edge well
// apart from a 1-pixel shake, 1920 x 1080 and 3840 x 2160 read at 4, and the largest frames
// at 16.
inline constexpr int32_t kBaseScale = 4;
inline constexpr int64_t kMaxPlaces = int64_t{1} << 20;
inline constexpr int32_t kUnitsPerLevel = 16;
inline constexpr int32_t kMaxUnits = 255 * kUnitsPerLevel;

// The fit and the noise are taken from a lattice of at most about this many places: enough for
// medians and quantiles to a few percent, little enough to cost a few microseconds.
inline constexpr int32_t kFitSamples = 4096;
// The first line of the fit goes through the medians of one or two bands of levels (of the sum
// of both frames' levels, 2^kLevelBinBits units wide: 4 grey levels of either frame); a band
// of fewer than kMinBinShare of the samples, or kMinBinSamples, proposes none.
inline constexpr int32_t kLevelBinBits = 7;
inline constexpr double kMinBinShare = 0.02;
inline constexpr uint32_t kMinBinSamples = 4;
// A gain is fitted only when the levels the fit sees spread by at least this many units (two
// bands' medians, the inliers' standard deviation, of the sum of the two frames' levels): on
// a plain picture gain and offset cannot be told apart.
inline constexpr int32_t kMinFitSpread = 8 * 2 * kUnitsPerLevel;
// The gain is held within 1/4 to 4, as a slope of the difference on the level: 2 (g - 1) /
// (g + 1).
inline constexpr double kMaxFitSlope = 1.2;
// Refinements of the fit by least squares on the places it explains within kInlierSigmas
// noise deviations.
inline constexpr int32_t kFitRounds = 2;
inline constexpr double kInlierSigmas = 3.0;

// The noise is read from this quantile of the residual's magnitude, which a normal
// distribution reaches at kNoiseQuantileSigmas deviations: the lowest quarter stays clean when
// motion and texture under shake cover up to three quarters of the places.
inline constexpr double kNoiseQuantile = 0.25;
inline constexpr double kNoiseQuantileSigmas = 0.318639;
// The residual's histogram: bins of a quarter unit up to 64 grey levels.
inline constexpr int32_t kResidualBinsPerUnit = 4;
inline constexpr int32_t kResidualBins = 64 * kUnitsPerLevel * kResidualBinsPerUnit;
// The least noise the test allows for, in units of a place's level (0.25 grey levels; a pixel
// difference of 1 grey level at scale 4): a pair of identical frames still takes rounding.
inline constexpr double kMinPlaceNoise = 4.0;

// The test's arithmetic, in 16-bit lanes: a level taken to 16 bits (times 2^kLevelBits) times
// a gain in kGainBits fixed point, of which the upper 16 bits are kept, is the level times the
// gain in units again; the sums past 16 bits saturate.
inline constexpr int32_t kLevelBits = 4;
inline constexpr int32_t kGainBits = 16 - kLevelBits;
inline constexpr int32_t kMostAllowance = 32767;

// Moved places at most this many unmoved places apart (along a row, a column or a diagonal)
// belong to one region: an edge that moved a little more than a shake explains marks its
// places only here and there, while noise marks places far apart.
inline constexpr int32_t kRegionJoinGap = 1;

}  // namespace bizcard

#endif  // BIZCARD_MOTION_TUNING_H
