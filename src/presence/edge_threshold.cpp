// edge_threshold.cpp -- the contrast test, the four steps of SelectEdgeThreshold and the
// resolution of T (outline in edge_threshold.h)
//
// All sums of the selection stay far below 2^31: a scaled bin is at most 120, so a balance
// is at most 256 * 120. The contrast test works on the raw histogram and sums in 64 bits.
// The contrast test's limits come from bizcard_limits.h; its tail clearance and the shapes of
// the selection (smoothing passes, ceiling, closeness, the flank searches) belong to this
// step alone and are named here.
#include "edge_threshold.h"

#include <cstdlib>
#include <cstring>

#include "../bizcard_limits.h"

namespace bizcard {
namespace {

// The contrast test passes only when the strongest differences begin at least 1/16 of the
// span above the lowest non-empty bin: span >> 4.
inline constexpr int32_t kTailClearanceShift = 4;

inline constexpr int32_t kSmoothPasses = 5;     // three-bin means before scaling
inline constexpr int32_t kDivisorRank = 5;      // the divisor comes from the fifth-largest bin
inline constexpr int32_t kScaledCeiling = 120;  // scaled bins are capped at this height
inline constexpr int32_t kCloseBins = 10;       // a valley and a peak closer than this merge
inline constexpr int32_t kCloseHeight = 5;      // as do a valley and a peak closer in height

// A list of this many entries or more holds a valley (0, peak, valley, ..., 255), of the
// second count two valleys, between which the balance of the two sides decides.
inline constexpr int32_t kEntriesWithAValley = 4;
inline constexpr int32_t kEntriesWithTwoValleys = 6;

// The flank searches of SearchPeakFlanks, in bins of the scaled table and heights out of 120.
inline constexpr int32_t kFlankStart = 3;  // a search starts this many bins off the peak
inline constexpr int32_t kFirstPeakSearchedLeft = 10;  // a peak below this bin: no left search
inline constexpr int32_t kLeftSearchFloor = 5;  // the left search stops here; entry 0 moves only
                                                // to a bin above it
inline constexpr int32_t kLastPeakSearchedRight = 245;  // a peak above this bin: no right search
inline constexpr int32_t kRightSearchCeiling = 250;     // the right search stops here; entry 2
                                                        // moves only to a bin below it
inline constexpr int32_t kFlankHeight = 60;    // a bin above this height still belongs to the peak
inline constexpr int32_t kSlopeReach = 2;      // the outer slope is taken over this many bins
inline constexpr int32_t kLookAheadStart = 3;  // the look-ahead window begins this far out
inline constexpr int32_t kLookAhead = 17;      // and spans this many bins: 3..19 away
// A rise in the window moves the candidate next to it only when the candidate stands more
// than this above the rise's bin: a shallow dip is not the foot of the peak.
inline constexpr int32_t kLookAheadDrop = 10;
inline constexpr int32_t kBackFromRise = 2;  // the moved candidate stands this far before the rise
inline constexpr int32_t kNoRightFlank = 0;  // the right flank of a list that ends at its peak

int32_t SumBins(const int32_t* values, int32_t from, int32_t to) {  // bins from..to-1
  int32_t sum = 0;
  for (int32_t b = from; b < to; ++b) {
    sum += values[b];
  }
  return sum;
}

bool IsClosePair(const int32_t* scaled, const int32_t* points, int32_t x) {
  return points[x + 1] - points[x] < kCloseBins ||
         std::abs(scaled[points[x]] - scaled[points[x + 1]]) < kCloseHeight;
}

// Removes entries at..at+1 by moving the tail down two places.
void RemovePair(int32_t* points, int32_t at, int32_t count) {
  std::memmove(points + at, points + at + 2, static_cast<size_t>(count - at - 2) * sizeof(int32_t));
}

// Down from the peak, starting 3 bins below it: bins above 60 and bins where the table still
// falls faster outwards (over two bins) than inwards (over one) are passed. At any other bin
// the first rise within the look-ahead window moves the candidate to two bins before the rise
// when the candidate stands more than 10 above it; a candidate under 60 then ends the search,
// one of exactly 60 goes on. The search ends at bin 5 at the latest.
int32_t SearchLeftFlank(const int32_t* s, int32_t peak) {
  int32_t b = peak - kFlankStart;
  while (b > kLeftSearchFloor) {
    if (s[b] > kFlankHeight) {
      --b;
      continue;
    }
    if (s[b + 1] - s[b] < s[b] - s[b - kSlopeReach]) {
      --b;
      continue;
    }
    for (int32_t j = b - kLookAheadStart; j > b - kLookAheadStart - kLookAhead && j >= 0; --j) {
      if (s[j] > s[j + 1]) {
        if (s[b] - s[j] > kLookAheadDrop) {
          b = j + kBackFromRise;
        }
        break;
      }
    }
    if (s[b] < kFlankHeight) {
      break;
    }
    --b;
  }
  return b;
}

// Up from the peak, starting 3 bins above it: the first bin of 60 or less where the table falls
// no faster outwards than inwards ends the search, after the same look-ahead as on the left.
// The search ends at bin 250 at the latest.
int32_t SearchRightFlank(const int32_t* s, int32_t peak) {
  int32_t b = peak + kFlankStart;
  while (b < kRightSearchCeiling) {
    if (s[b] <= kFlankHeight && s[b - 1] - s[b] >= s[b] - s[b + kSlopeReach]) {
      for (int32_t j = b + kLookAheadStart;
           j < b + kLookAheadStart + kLookAhead && j < kHistogramBins; ++j) {
        if (s[j - 1] < s[j]) {
          if (s[b] - s[j] > kLookAheadDrop) {
            b = j - kBackFromRise;
          }
          break;
        }
      }
      break;
    }
    ++b;
  }
  return b;
}

}  // namespace

EdgeContrast TestEdgeContrast(const int32_t* histogram) {
  EdgeContrast contrast{false, 0, -1, -1, -1, -1, -1};
  int64_t total = 0;
  for (int32_t b = 0; b < kHistogramBins; ++b) {
    total += histogram[b];
  }
  contrast.total = static_cast<int32_t>(total);
  int32_t first = -1;
  for (int32_t b = 0; b <= kHistogramBins - 2; ++b) {
    if (histogram[b] != 0) {
      first = b;
      break;
    }
  }
  if (first < 0) {
    return contrast;
  }
  int32_t last = -1;
  for (int32_t b = kHistogramBins - 1; b > first; --b) {
    if (histogram[b] != 0) {
      last = b;
      break;
    }
  }
  if (last < 0) {
    return contrast;
  }
  // t: the lowest bin of the tail that holds more than 5 % of all differences.
  int32_t t = first;
  int64_t tail = 0;
  for (int32_t b = last; b >= first; --b) {
    tail += histogram[b];
    if (tail * 100 > total * kContrastTailPercent) {
      t = b;
      break;
    }
  }
  const int32_t span = last - first;
  const bool wideEnough = span > kMinContrastSpan;
  const bool tailClearsTheFloor = !(last - t > span - (span >> kTailClearanceShift));
  contrast.first = first;
  contrast.last = last;
  contrast.t = t;
  contrast.span = span;
  contrast.needed = first + (span >> kTailClearanceShift);
  contrast.passed = wideEnough && tailClearsTheFloor;
  return contrast;
}

void SmoothHistogram(int32_t* values, int32_t passes) {
  int32_t hi = kHistogramBins - 1;
  for (int32_t b = kHistogramBins - 1; b >= 1; --b) {
    if (values[b] >= 2) {
      hi = b;
      break;
    }
  }
  int32_t lo = 0;
  for (int32_t b = 0; b <= kHistogramBins - 2; ++b) {
    if (values[b] >= 2) {
      lo = b;
      break;
    }
  }
  for (int32_t pass = 0; pass < passes; ++pass) {
    const int32_t bin0 = values[0];
    if (hi - lo >= 3) {
      for (int32_t k = lo; k <= hi - 3; ++k) {
        values[k] = (values[k] + values[k + 1] + values[k + 2]) / 3;
      }
    }
    for (int32_t k = hi; k >= lo + 1; --k) {
      values[k] = values[k - 1];
    }
    values[0] = bin0;
  }
}

int32_t NthLargestBin(const int32_t* values, int32_t nth) {
  if (nth < 1) {
    nth = 1;
  }
  if (nth > kHistogramBins) {
    nth = kHistogramBins;
  }
  // Selection over bin indices: place i receives the first largest of places i..255.
  int32_t order[kHistogramBins];
  for (int32_t i = 0; i < kHistogramBins; ++i) {
    order[i] = i;
  }
  for (int32_t i = 0; i < nth && i < kHistogramBins - 1; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < kHistogramBins; ++j) {
      if (values[order[j]] > values[order[best]]) {
        best = j;
      }
    }
    const int32_t swap = order[i];
    order[i] = order[best];
    order[best] = swap;
  }
  return values[order[nth - 1]];
}

int32_t ScaleEdgeHistogram(const int32_t* edge, int32_t* scaled) {
  int32_t work[kHistogramBins];
  std::memcpy(work, edge, sizeof work);
  work[0] = 0;
  work[kHistogramBins - 1] = 0;
  SmoothHistogram(work, kSmoothPasses);
  const int32_t divisor = NthLargestBin(work, kDivisorRank) / kScaledCeiling + 1;
  for (int32_t b = 0; b < kHistogramBins; ++b) {
    const int32_t value = work[b] / divisor;
    scaled[b] = value > kScaledCeiling ? kScaledCeiling : value;
  }
  return divisor;
}

int32_t TraceTurningPoints(const int32_t* scaled, int32_t* points) {
  int32_t count = 0;
  points[count++] = 0;
  int32_t start = 0;
  int32_t length = 1;
  int32_t height = scaled[0];
  bool rising = true;
  for (int32_t b = 1; b <= kHistogramBins - 2; ++b) {
    if (scaled[b] == height) {
      ++length;
      continue;
    }
    if (rising && scaled[b] < height) {
      points[count++] = start + length / 2;  // a peak
      rising = false;
    } else if (!rising && scaled[b] > height) {
      points[count++] = start + length / 2;  // a valley
      rising = true;
    }
    start = b;
    length = 1;
    height = scaled[b];
  }
  points[count++] = kHistogramBins - 1;
  return count;
}

int32_t MergeTurningPoints(const int32_t* scaled, int32_t* points, int32_t count) {
  auto val = [scaled, points](int32_t x) { return scaled[points[x]]; };
  int32_t k = 2;
  while (k < count - 2) {
    if (IsClosePair(scaled, points, k - 1)) {
      // The valley at k with the peak before it.
      if (val(k - 1) > val(k + 1)) {
        points[k + 1] = points[k - 1];
      }
      if (val(k) > val(k - 2)) {
        points[k] = points[k - 2];
      }
      RemovePair(points, k - 2, count);
      count -= 2;
    } else if (IsClosePair(scaled, points, k)) {
      // The valley at k with the peak after it.
      if (val(k + 1) > val(k - 1)) {
        points[k - 1] = points[k + 1];
      }
      if (val(k) < val(k + 2)) {
        points[k + 2] = points[k];
      }
      RemovePair(points, k, count);
      count -= 2;
    } else {
      k += 2;
    }
  }
  return count;
}

PeakFlanks SearchPeakFlanks(const int32_t* scaled, int32_t* points, int32_t count) {
  const int32_t peak = points[1];
  PeakFlanks flanks{};
  if (peak < kFirstPeakSearchedLeft) {
    flanks.left = points[0];
  } else {
    flanks.left = SearchLeftFlank(scaled, peak);
    if (flanks.left > kLeftSearchFloor) {
      points[0] = flanks.left;
    }
  }
  if (count < 3) {
    flanks.right = kNoRightFlank;  // the list ends at its peak
  } else if (peak > kLastPeakSearchedRight) {
    flanks.right = points[2];
  } else {
    flanks.right = SearchRightFlank(scaled, peak);
    if (flanks.right < kRightSearchCeiling) {
      points[2] = flanks.right;
    }
  }
  return flanks;
}

int32_t ChooseValley(const int32_t* scaled, int32_t* points, int32_t count) {
  if (count >= kEntriesWithTwoValleys) {
    int32_t best = points[2];
    int32_t bestBalance = -1;
    for (int32_t k = 2; k <= count - 2; k += 2) {
      const int32_t v = points[k];
      const int32_t below = SumBins(scaled, 0, v);
      const int32_t above = SumBins(scaled, v, kHistogramBins);
      const int32_t balance = std::abs(below - above);
      if (bestBalance < 0 || balance < bestBalance) {
        bestBalance = balance;
        best = v;
      }
    }
    return best;
  }
  if (count >= kEntriesWithAValley) {
    return points[2];
  }
  const PeakFlanks flanks = SearchPeakFlanks(scaled, points, count);
  const int32_t below = SumBins(scaled, 0, flanks.left);
  const int32_t above =
      flanks.right == kNoRightFlank ? 0 : SumBins(scaled, flanks.right, kHistogramBins);
  return below > above ? flanks.left : flanks.right;
}

int32_t SelectEdgeThreshold(const int32_t* edge, int32_t* scaled, int32_t* points, int32_t* count) {
  ScaleEdgeHistogram(edge, scaled);
  int32_t n = TraceTurningPoints(scaled, points);
  n = MergeTurningPoints(scaled, points, n);
  const int32_t result = ChooseValley(scaled, points, n);
  *count = n;
  return result;
}

EdgeThreshold ResolveEdgeThreshold(const int32_t* histogram) {
  EdgeThreshold result{};  // the list's unused entries read 0
  int32_t scaled[kHistogramBins];
  result.selected = SelectEdgeThreshold(histogram, scaled, result.points, &result.pointCount);
  result.threshold = result.selected + 1;
  // Without a valley, the first even entry that is neither end of the table is T itself.
  if (result.pointCount < kEntriesWithAValley) {
    for (int32_t i = 0; i < result.pointCount; i += 2) {
      const int32_t entry = result.points[i];
      if (entry != 0 && entry != kHistogramBins - 1) {
        result.threshold = entry;
        break;
      }
    }
  }
  return result;
}

}  // namespace bizcard
