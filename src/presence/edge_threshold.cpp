// edge_threshold.cpp -- SmoothHistogram, NthLargestBin and the four steps of
// SelectEdgeThreshold (see edge_threshold.h for the outline).
//
// All sums here stay far below 2^31: a scaled bin is at most 120, so a balance is at most
// 256 * 120.
#include "edge_threshold.h"

#include <cstdlib>
#include <cstring>

namespace bizcard {
namespace {

inline constexpr int32_t kSmoothPasses = 5;
inline constexpr int32_t kScaledCeiling = 120;
inline constexpr int32_t kCloseBins = 10;
inline constexpr int32_t kCloseHeight = 5;
inline constexpr int32_t kLookAhead = 17;  // window of bins 3..19 away from the candidate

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

}  // namespace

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
  const int32_t divisor = NthLargestBin(work, 5) / kScaledCeiling + 1;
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

PeakFlanks SearchPeakFlanks(const int32_t* scaled, int32_t* points) {
  const int32_t* s = scaled;
  const int32_t peak = points[1];
  PeakFlanks flanks{};

  if (peak < 10) {
    flanks.left = points[0];
  } else {
    int32_t b = peak - 3;
    while (b > 5) {
      if (s[b] > 60) {
        --b;
        continue;
      }
      if (s[b + 1] - s[b] < s[b] - s[b - 2]) {
        --b;
        continue;
      }
      for (int32_t j = b - 3; j > b - 3 - kLookAhead && j >= 0; --j) {
        if (s[j] > s[j + 1]) {
          if (s[b] - s[j] > 10) {
            b = j + 2;
          }
          break;
        }
      }
      if (s[b] < 60) {
        break;
      }
      --b;
    }
    flanks.left = b;
    if (b > 5) {
      points[0] = b;
    }
  }

  if (peak > 245) {
    flanks.right = points[2];
  } else {
    int32_t b = peak + 3;
    while (b < 250) {
      if (s[b] <= 60 && s[b - 1] - s[b] >= s[b] - s[b + 2]) {
        for (int32_t j = b + 3; j < b + 3 + kLookAhead && j < kHistogramBins; ++j) {
          if (s[j - 1] < s[j]) {
            if (s[b] - s[j] > 10) {
              b = j - 2;
            }
            break;
          }
        }
        break;
      }
      ++b;
    }
    flanks.right = b;
    if (b < 250) {
      points[2] = b;
    }
  }
  return flanks;
}

int32_t ChooseValley(const int32_t* scaled, int32_t* points, int32_t count) {
  if (count >= 6) {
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
  if (count >= 4) {
    return points[2];
  }
  const PeakFlanks flanks = SearchPeakFlanks(scaled, points);
  const int32_t below = SumBins(scaled, 0, flanks.left);
  const int32_t above = flanks.right == 0 ? 0 : SumBins(scaled, flanks.right, kHistogramBins);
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

}  // namespace bizcard
