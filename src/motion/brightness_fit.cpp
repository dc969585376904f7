// brightness_fit.cpp -- medians of the halves, least squares on the inliers, a quantile
//
// Sums and differences of levels are integers; the medians come from histograms of them and
// the sums of squares are kept in 64-bit integers, so that a negated difference gives negated
// figures to the last bit. The doubles after that are single operations, rounded alike on
// every build.
#include "brightness_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "motion_tuning.h"

namespace bizcard {
namespace {

constexpr int32_t kSumBins = 2 * kMaxUnits + 1;  // p + q: 0 .. 2 * kMaxUnits
constexpr int32_t kLevelBins = (2 * kMaxUnits >> kLevelBinBits) + 1;

struct Lattice {
  size_t step;
  size_t firstRow;
  size_t firstColumn;
  size_t rows;
  size_t columns;
};

// Every step-th place each way, from about step / 2 in: at most about kFitSamples places.
Lattice LatticeOf(const PlaceGrid& grid) {
  const size_t places = PlaceCount(grid);
  size_t step = 1;
  while (places / (step * step) > static_cast<size_t>(kFitSamples)) {
    ++step;
  }
  const auto rows = static_cast<size_t>(grid.rows);
  const auto columns = static_cast<size_t>(grid.columns);
  const size_t firstRow = std::min(step / 2, rows - 1);
  const size_t firstColumn = std::min(step / 2, columns - 1);
  return Lattice{step, firstRow, firstColumn, (rows - firstRow + step - 1) / step,
                 (columns - firstColumn + step - 1) / step};
}

// The samples of one band of levels: how many, and twice the medians of their sums and their
// differences.
struct LevelBin {
  uint32_t count;
  int32_t sum2;
  int32_t difference2;
};

struct FitWork {
  uint16_t* sums;        // p + q of each sample
  int16_t* differences;  // q - p
  uint16_t* widths;      // the widths of both shake ranges, added
  uint16_t* binnedSums;  // the sums and differences again, grouped by level band
  int16_t* binnedDifferences;
  uint32_t* binStarts;       // kLevelBins + 1
  LevelBin* bins;            // kLevelBins
  uint32_t* widthCounts;     // kSumBins
  uint32_t* residualCounts;  // kResidualBins + 1
  size_t samples;
};

FitWork CarveWork(const PlaceGrid& grid, void* work) {
  const Lattice l = LatticeOf(grid);
  FitWork w{};
  w.samples = l.rows * l.columns;
  auto* counts = static_cast<uint32_t*>(work);
  w.widthCounts = counts;
  w.residualCounts = w.widthCounts + kSumBins;
  w.binStarts = w.residualCounts + kResidualBins + 1;
  w.bins = reinterpret_cast<LevelBin*>(w.binStarts + kLevelBins + 1);
  auto* samples = reinterpret_cast<uint16_t*>(w.bins + kLevelBins);
  w.sums = samples;
  w.widths = samples + w.samples;
  w.binnedSums = samples + 2 * w.samples;
  w.differences = reinterpret_cast<int16_t*>(samples + 3 * w.samples);
  w.binnedDifferences = w.differences + w.samples;
  return w;
}

// The value at `rank` (0 = the smallest) of a histogram whose bin b counts value b + first.
int32_t ValueAtRank(const uint32_t* counts, int32_t bins, int32_t first, size_t rank) {
  size_t seen = 0;
  for (int32_t b = 0; b < bins; ++b) {
    seen += counts[b];
    if (seen > rank) {
      return b + first;
    }
  }
  return bins - 1 + first;
}

// Twice the median of values[0..n-1] (n >= 1), which it reorders: the two middle values
// added, an integer, and the same set negated gives it negated.
template <class T>
int32_t DoubledMedian(T* values, size_t n) {
  T* middle = values + (n - 1) / 2;
  std::nth_element(values, middle, values + n);
  const int32_t low = *middle;
  const int32_t high = n % 2 == 1 ? low : *std::min_element(middle + 1, values + n);
  return low + high;
}

struct Line {
  double offset;  // the difference at a sum of 0
  double slope;   // per unit of the sum
};

inline double Residual(const Line& line, int32_t sum, int32_t difference) {
  return static_cast<double>(difference) - (line.offset + line.slope * static_cast<double>(sum));
}

// The slope held to the gain's bounds; kMaxFitSlope is per unit of the mean level, twice the
// sum's.
Line Held(Line line) {
  constexpr double kMost = kMaxFitSlope / 2;
  constexpr double kMostOffset = 2.0 * kMaxUnits;
  line.slope = std::clamp(line.slope, -kMost, kMost);
  line.offset = std::clamp(line.offset, -kMostOffset, kMostOffset);
  return line;
}

// Groups the samples by level band (a counting sort) and takes each band's medians.
void FillBins(const FitWork& w) {
  std::fill(w.binStarts, w.binStarts + kLevelBins + 1, 0u);
  for (size_t i = 0; i < w.samples; ++i) {
    ++w.binStarts[(w.sums[i] >> kLevelBinBits) + 1];
  }
  for (int32_t b = 0; b < kLevelBins; ++b) {
    w.binStarts[b + 1] += w.binStarts[b];
  }
  // Placed from each band's start on; the starts are restored after.
  for (size_t i = 0; i < w.samples; ++i) {
    const uint32_t at = w.binStarts[w.sums[i] >> kLevelBinBits]++;
    w.binnedSums[at] = w.sums[i];
    w.binnedDifferences[at] = w.differences[i];
  }
  for (int32_t b = kLevelBins; b > 0; --b) {
    w.binStarts[b] = w.binStarts[b - 1];
  }
  w.binStarts[0] = 0;
  for (int32_t b = 0; b < kLevelBins; ++b) {
    const uint32_t from = w.binStarts[b];
    const uint32_t count = w.binStarts[b + 1] - from;
    w.bins[b] = LevelBin{count, 0, 0};
    if (count > 0) {
      w.bins[b].sum2 = DoubledMedian(w.binnedSums + from, count);
      w.bins[b].difference2 = DoubledMedian(w.binnedDifferences + from, count);
    }
  }
}

// The weight of the bands whose medians lie within `reach` of the line.
uint32_t Consensus(const FitWork& w, const Line& line, double reach) {
  uint32_t explained = 0;
  for (int32_t b = 0; b < kLevelBins; ++b) {
    const LevelBin& bin = w.bins[b];
    if (bin.count > 0) {
      const double off =
          std::fabs(bin.difference2 / 2.0 - (line.offset + line.slope * (bin.sum2 / 2.0)));
      explained += off <= reach ? bin.count : 0;
    }
  }
  return explained;
}

// A better line than `best` (explaining more, or as much with a smaller slope, then a smaller
// offset): figures of the line alone, which the swapped frames' line shares.
bool Better(uint32_t score, const Line& line, uint32_t bestScore, const Line& best) {
  if (score != bestScore) {
    return score > bestScore;
  }
  if (std::fabs(line.slope) != std::fabs(best.slope)) {
    return std::fabs(line.slope) < std::fabs(best.slope);
  }
  return std::fabs(line.offset) < std::fabs(best.offset);
}

// The first line: of the lines through one band's medians level, or through two bands'
// medians far enough apart and within the gain's bounds, the one whose band medians lie
// within `reach` for the most samples. Bands of too few samples propose no line. Without any
// band of enough, the line level through the median difference.
Line ConsensusLine(const FitWork& w, double reach) {
  const auto least = std::max<uint32_t>(
      kMinBinSamples, static_cast<uint32_t>(kMinBinShare * static_cast<double>(w.samples)));
  Line best{0.0, 0.0};
  uint32_t bestScore = 0;
  bool found = false;
  for (int32_t i = 0; i < kLevelBins; ++i) {
    const LevelBin& a = w.bins[i];
    if (a.count < least) {
      continue;
    }
    const Line level{a.difference2 / 2.0, 0.0};
    const uint32_t levelScore = Consensus(w, level, reach);
    if (!found || Better(levelScore, level, bestScore, best)) {
      best = level;
      bestScore = levelScore;
      found = true;
    }
    for (int32_t j = i + 1; j < kLevelBins; ++j) {
      const LevelBin& b = w.bins[j];
      if (b.count < least || b.sum2 - a.sum2 < 2 * kMinFitSpread) {
        continue;
      }
      const double slope =
          static_cast<double>(b.difference2 - a.difference2) / static_cast<double>(b.sum2 - a.sum2);
      if (std::fabs(slope) > kMaxFitSlope / 2) {
        continue;
      }
      const Line through{(a.difference2 - slope * a.sum2) / 2.0, slope};
      const uint32_t score = Consensus(w, through, reach);
      if (Better(score, through, bestScore, best)) {
        best = through;
        bestScore = score;
      }
    }
  }
  if (!found) {
    std::copy(w.differences, w.differences + w.samples, w.binnedDifferences);
    return Held(Line{DoubledMedian(w.binnedDifferences, w.samples) / 2.0, 0.0});
  }
  return Held(best);
}

// The standard deviation of the residuals of the samples whose shake ranges are at most
// `widest` wide and whose residuals at most `reach`, from the quantile of their magnitude,
// units. The residual of sample i is residual(i).
template <class ResidualOf>
double Noise(const FitWork& w, int32_t widest, double reach, ResidualOf residual) {
  std::memset(w.residualCounts, 0, (kResidualBins + 1) * sizeof(uint32_t));
  size_t counted = 0;
  for (size_t i = 0; i < w.samples; ++i) {
    const double magnitude = std::fabs(residual(i));
    if (w.widths[i] > widest || magnitude > reach) {
      continue;
    }
    ++counted;
    const double bin =
        std::min(magnitude * kResidualBinsPerUnit, static_cast<double>(kResidualBins));
    ++w.residualCounts[static_cast<int32_t>(bin)];
  }
  // Where the quantile falls, spread evenly over its bin.
  const double target = kNoiseQuantile * static_cast<double>(counted);
  double seen = 0;
  for (int32_t b = 0; b < kResidualBins; ++b) {
    const double count = w.residualCounts[b];
    if (seen + count >= target && count > 0) {
      const double at = (b + (target - seen) / count) / kResidualBinsPerUnit;
      return at / kNoiseQuantileSigmas;
    }
    seen += count;
  }
  return static_cast<double>(kResidualBins) / kResidualBinsPerUnit / kNoiseQuantileSigmas;
}

double NoiseOf(const FitWork& w, const Line& line, int32_t widest, double reach) {
  return Noise(w, widest, reach,
               [&](size_t i) { return Residual(line, w.sums[i], w.differences[i]); });
}

// The noise within the level bands: each sample against its band's median difference, which
// a change of gain moves with the band.
double NoiseInBands(const FitWork& w, int32_t widest) {
  return Noise(w, widest, std::numeric_limits<double>::infinity(), [&](size_t i) {
    return w.differences[i] - w.bins[w.sums[i] >> kLevelBinBits].difference2 / 2.0;
  });
}

// Least squares on the samples within kInlierSigmas noise deviations of `line`; the line as it
// was when too few are left.
Line RefinedLine(const FitWork& w, const Line& line, double noise) {
  const double reach = kInlierSigmas * std::max(noise, kMinPlaceNoise);
  int64_t n = 0;
  int64_t sumS = 0;
  int64_t sumD = 0;
  int64_t sumSS = 0;
  int64_t sumSD = 0;
  for (size_t i = 0; i < w.samples; ++i) {
    const int32_t s = w.sums[i];
    const int32_t d = w.differences[i];
    if (std::fabs(Residual(line, s, d)) <= reach) {
      ++n;
      sumS += s;
      sumD += d;
      sumSS += int64_t{s} * s;
      sumSD += int64_t{s} * d;
    }
  }
  if (n < 2) {
    return line;
  }
  // n * variance * n of the sums, and the same of their covariance with the differences: at
  // most 2^12 samples of sums below 2^13 keep both well inside 64 bits.
  const int64_t spread = n * sumSS - sumS * sumS;
  const int64_t together = n * sumSD - sumS * sumD;
  const auto nn = static_cast<double>(n);
  const double least = static_cast<double>(kMinFitSpread) * kMinFitSpread * nn * nn;
  if (static_cast<double>(spread) < least) {
    return Held(Line{static_cast<double>(sumD) / nn, 0.0});
  }
  const double slope = static_cast<double>(together) / static_cast<double>(spread);
  return Held(Line{(static_cast<double>(sumD) - slope * static_cast<double>(sumS)) / nn, slope});
}

}  // namespace

size_t FitWorkBytes(const PlaceGrid& grid) {
  const Lattice l = LatticeOf(grid);
  return (kSumBins + kResidualBins + 1 + kLevelBins + 1) * sizeof(uint32_t) +
         kLevelBins * sizeof(LevelBin) +
         l.rows * l.columns * (3 * sizeof(uint16_t) + 2 * sizeof(int16_t));
}

BrightnessFit FitBrightness(const PlacePlanes& previous, const PlacePlanes& current,
                            const PlaceGrid& grid, void* work) {
  const FitWork w = CarveWork(grid, work);
  const Lattice l = LatticeOf(grid);
  const auto columns = static_cast<size_t>(grid.columns);
  int64_t total = 0;
  size_t k = 0;
  for (size_t i = 0; i < l.rows; ++i) {
    const size_t row = (l.firstRow + i * l.step) * columns;
    for (size_t j = 0; j < l.columns; ++j) {
      const size_t at = row + l.firstColumn + j * l.step;
      const int32_t p = previous.level[at];
      const int32_t q = current.level[at];
      w.sums[k] = static_cast<uint16_t>(p + q);
      w.differences[k] = static_cast<int16_t>(q - p);
      w.widths[k] = static_cast<uint16_t>(previous.high[at] - previous.low[at] + current.high[at] -
                                          current.low[at]);
      total += p + q;
      ++k;
    }
  }
  // The median width of the shake ranges.
  std::memset(w.widthCounts, 0, kSumBins * sizeof(uint32_t));
  for (size_t i = 0; i < w.samples; ++i) {
    ++w.widthCounts[w.widths[i]];
  }
  const int32_t widest = ValueAtRank(w.widthCounts, kSumBins, 0, (w.samples - 1) / 2);
  constexpr double kEverything = std::numeric_limits<double>::infinity();
  FillBins(w);
  const double bandNoise = NoiseInBands(w, widest);
  Line line = ConsensusLine(w, kInlierSigmas * std::max(bandNoise, kMinPlaceNoise));
  double noise = NoiseOf(w, line, widest, kEverything);
  for (int32_t round = 0; round < kFitRounds; ++round) {
    line = RefinedLine(w, line, noise);
    noise = NoiseOf(w, line, widest, kEverything);
  }
  // Read again without what the line does not explain: the quantile of the whole counts the
  // places that moved among the lowest and grows as the share that did not falls.
  noise = NoiseOf(w, line, widest, kInlierSigmas * std::max(noise, kMinPlaceNoise));
  // Per unit of the mean level (p + q) / 2 the slope is twice the sum's.
  return BrightnessFit{line.offset, 2 * line.slope,
                       static_cast<double>(total) / (2.0 * static_cast<double>(w.samples)), noise};
}

double GainOf(const BrightnessFit& fit) {
  return (2 + fit.slope) / (2 - fit.slope);
}

double ShiftOf(const BrightnessFit& fit) {
  return fit.offset + fit.slope * fit.meanLevel;
}

}  // namespace bizcard
