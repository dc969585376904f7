// presence_detector.cpp -- the steps of the card-presence detector (outline in
// presence_detector.h). The planes are w x h bytes with stride w; cells are indexed in size_t.
#include "presence_detector.h"

#include <cstring>

#include "../byte_lanes.h"
#include "../heap.h"

namespace bizcard {
namespace {

inline constexpr size_t kCellChunk = 1024;   // cells a row handled at a time: bounds the buffers
inline constexpr size_t kPartialTables = 8;  // partial histograms of SmoothAndCount

inline size_t At(int32_t y, int32_t x, int32_t width) {
  return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

// Conditions 1 to 8 of the screening, all of which must hold.
bool IsAcceptable(const Component& c, int64_t innerWidth, int64_t innerHeight, int64_t innerArea) {
  const int64_t bw = static_cast<int32_t>(c.right) - static_cast<int32_t>(c.left);
  const int64_t bh = static_cast<int32_t>(c.bottom) - static_cast<int32_t>(c.top);
  const int64_t a = BoxArea(&c);
  const int64_t n = c.pixelCount;
  return bw >= 3 && bh >= 3 && a >= 20 &&
         !(100 * bw > 50 * innerWidth && 100 * bh > 80 * innerHeight) &&
         100 * a <= 70 * innerArea && bh <= 2 * bw && 30 * a <= 100 * n && 100 * n < 95 * a;
}

}  // namespace

void ShrinkBand(const uint8_t* frame, const FrameGeometry& geometry, uint8_t* shrunk) {
  const int32_t w = geometry.reducedWidth;
  const size_t frameWidth = static_cast<size_t>(geometry.frameWidth);
  for (int32_t r = 0; r < kReducedHeight; ++r) {
    const uint8_t* row = frame + static_cast<size_t>(geometry.bandTop + 4 * r) * frameWidth;
    uint8_t* out = shrunk + At(r, 0, w);
    // The w columns are exactly those with 1 + 4c < W; frame column 0 is never read.
    for (int32_t c = 0; c < w; ++c) {
      out[c] = row[1 + 4 * static_cast<size_t>(c)];
    }
  }
}

void SmoothAndCount(const uint8_t* shrunk, uint8_t* smoothed, int32_t width, int32_t height,
                    int32_t* histogram) {
  if (width < 3 || height < 3) {
    return;
  }
  const size_t stride = static_cast<size_t>(width);
  const size_t innerColumns = stride - 2;
  // Neighbouring cells mostly fall in the same bin: with one table each increment would wait
  // for the one before it, so four cells in turn count into tables of their own (a pair for
  // each difference), summed at the end.
  int32_t partial[kPartialTables][kHistogramBins] = {};
  // The two differences of a stretch of cells, gathered in bytes by a loop that vectorises
  // before the table lookups, which cannot.
  uint8_t vertical[kCellChunk];
  uint8_t horizontal[kCellChunk];
  for (size_t y = 1; y + 1 < static_cast<size_t>(height); ++y) {
    const uint8_t* above = shrunk + (y - 1) * stride;
    const uint8_t* here = above + stride;
    const uint8_t* below = here + stride;
    uint8_t* out = smoothed + y * stride;
    for (size_t first = 1; first <= innerColumns; first += kCellChunk) {
      const size_t count =
          innerColumns + 1 - first < kCellChunk ? innerColumns + 1 - first : kCellChunk;
      // Nine bytes sum to at most 2295: 16-bit lanes hold it, and the division by 9 becomes
      // a multiply in those lanes.
      for (size_t i = 0; i < count; ++i) {
        const size_t x = first + i;
        const auto sum =
            static_cast<uint16_t>(above[x - 1] + above[x] + above[x + 1] + here[x - 1] + here[x] +
                                  here[x + 1] + below[x - 1] + below[x] + below[x + 1]);
        out[x] = static_cast<uint8_t>(sum / 9);
      }
      for (size_t i = 0; i < count; ++i) {
        const size_t x = first + i;
        vertical[i] = AbsoluteDifference(above[x], below[x]);
        horizontal[i] = AbsoluteDifference(here[x + 1], here[x - 1]);
      }
      size_t i = 0;
      for (; i + 4 <= count; i += 4) {
        ++partial[0][vertical[i]];
        ++partial[1][horizontal[i]];
        ++partial[2][vertical[i + 1]];
        ++partial[3][horizontal[i + 1]];
        ++partial[4][vertical[i + 2]];
        ++partial[5][horizontal[i + 2]];
        ++partial[6][vertical[i + 3]];
        ++partial[7][horizontal[i + 3]];
      }
      for (; i < count; ++i) {
        ++partial[0][vertical[i]];
        ++partial[1][horizontal[i]];
      }
    }
  }
  for (size_t b = 0; b < static_cast<size_t>(kHistogramBins); ++b) {
    int32_t sum = 0;
    for (size_t t = 0; t < kPartialTables; ++t) {
      sum += partial[t][b];
    }
    histogram[b] += sum;
  }
}

EdgeContrast TestEdgeContrast(const int32_t* histogram) {
  EdgeContrast contrast{false, 0, -1, -1, -1, -1};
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
  int32_t t = first;
  int64_t tail = 0;
  for (int32_t b = last; b >= first; --b) {
    tail += histogram[b];
    if (tail * 100 > total * 5) {
      t = b;
      break;
    }
  }
  const int32_t span = last - first;
  contrast.first = first;
  contrast.last = last;
  contrast.t = t;
  contrast.span = span;
  contrast.passed = span > 60 && !(last - t > span - (span >> 4));
  return contrast;
}

EdgeThreshold ResolveEdgeThreshold(const int32_t* histogram, int32_t* scaled, int32_t* points,
                                   int32_t* count) {
  std::memset(scaled, 0, kHistogramBins * sizeof(int32_t));
  std::memset(points, 0, kHistogramBins * sizeof(int32_t));
  *count = 0;
  EdgeThreshold result{};
  result.selected = SelectEdgeThreshold(histogram, scaled, points, count);
  result.threshold = result.selected + 1;
  // A short list: its first even entry that is neither end value is the threshold itself.
  if (*count < 4) {
    for (int32_t i = 0; i < *count; i += 2) {
      if (points[i] != 0 && points[i] != kHistogramBins - 1) {
        result.threshold = points[i];
        break;
      }
    }
  }
  return result;
}

void BinarizeEdges(const uint8_t* smoothed, uint8_t* shrunk, int32_t width, int32_t height,
                   int32_t threshold) {
  if (width < 3 || height < 3) {
    return;
  }
  // g < T is g <= T - 1; with g in 0..255 a T above 256 marks every cell as 256 does, and a T
  // of 0 or less marks none, so the test fits a byte.
  const bool noneBelow = threshold <= 0;
  const auto limit = static_cast<uint8_t>(threshold > 256 ? 255 : (noneBelow ? 0 : threshold - 1));
  const uint8_t below = noneBelow ? 0 : 255;  // the value of a cell at or under the limit
  const size_t stride = static_cast<size_t>(width);
  for (size_t y = 1; y + 1 < static_cast<size_t>(height); ++y) {
    const uint8_t* up = smoothed + (y - 1) * stride;
    const uint8_t* here = up + stride;
    const uint8_t* down = here + stride;
    uint8_t* out = shrunk + y * stride;
    for (size_t x = 1; x + 1 < stride; ++x) {
      const uint8_t dy = AbsoluteDifference(down[x], up[x]);
      const uint8_t dx = AbsoluteDifference(here[x + 1], here[x - 1]);
      // (dy + dx) >> 1 without leaving bytes: the shared bits plus half the differing ones.
      const auto g = static_cast<uint8_t>((dy & dx) + ((dy ^ dx) >> 1));
      out[x] = g <= limit ? below : 0;
    }
  }
}

int32_t BoxArea(const Component* box) {
  if (box == nullptr) {
    return 0;
  }
  return (static_cast<int32_t>(box->bottom) - static_cast<int32_t>(box->top)) *
         (static_cast<int32_t>(box->right) - static_cast<int32_t>(box->left));
}

int64_t InnerArea(int32_t width, int32_t height) {
  return static_cast<int64_t>(width - 2 * kLabelMargin) *
         static_cast<int64_t>(height - 2 * kLabelMargin);
}

Screening ScreenComponents(ComponentSet* set, int32_t width, int32_t height) {
  Screening screening{ScreenResult::kAccepted, InnerArea(width, height), 0, 0};
  if (screening.innerArea < 400) {
    screening.result = ScreenResult::kInnerAreaTooSmall;
    return screening;
  }
  if (set->componentCount <= 0) {
    screening.result = ScreenResult::kNoComponents;
    return screening;
  }
  const int64_t innerWidth = width - 2 * kLabelMargin;
  const int64_t innerHeight = height - 2 * kLabelMargin;
  for (int32_t i = 0; i < set->componentCount; ++i) {
    Component& component = set->components[i];
    if (component.rejected != 0) {
      continue;
    }
    if (IsAcceptable(component, innerWidth, innerHeight, screening.innerArea)) {
      ++screening.acceptedCount;
      screening.acceptedArea += BoxArea(&component);
    } else {
      component.rejected = 1;
    }
  }
  if (screening.acceptedCount < 1) {
    screening.result = ScreenResult::kNoneAccepted;
  }
  return screening;
}

int32_t PresenceVerdict(int64_t acceptedArea, int64_t innerArea) {
  return 100 * acceptedArea >= 5 * innerArea ? 1 : 0;
}

void PaintComponentMap(const ComponentSet& set, const uint8_t* edges, int32_t width, int32_t height,
                       uint8_t* map) {
  std::memset(map, 255, static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = kLabelMargin; y <= height - 1 - kLabelMargin; ++y) {
    const size_t from = At(y, kLabelMargin, width);
    if (width - 2 * kLabelMargin > 0) {
      std::memcpy(map + from, edges + from, static_cast<size_t>(width - 2 * kLabelMargin));
    }
  }
  // Clamped one cell further than the copied block, to row h - 10 and column w - 10.
  const int32_t maxX = width - kLabelMargin;
  const int32_t maxY = height - kLabelMargin;
  for (int32_t i = 0; i < set.componentCount; ++i) {
    const Component& c = set.components[i];
    if (c.rejected != 0) {
      for (int32_t p = 0; p < c.pixelCount; ++p) {
        const int32_t x = Clamp(c.points[p].x, kLabelMargin, maxX);
        const int32_t y = Clamp(c.points[p].y, kLabelMargin, maxY);
        map[At(y, x, width)] = 255;
      }
      continue;
    }
    const int32_t l = c.left > kLabelMargin ? c.left : kLabelMargin;
    const int32_t t = c.top > kLabelMargin ? c.top : kLabelMargin;
    const int32_t r = c.right < maxX ? c.right : maxX;
    const int32_t b = c.bottom < maxY ? c.bottom : maxY;
    if (l < r) {
      std::memset(map + At(t, l, width), 0, static_cast<size_t>(r - l));
      std::memset(map + At(b, l, width), 0, static_cast<size_t>(r - l));
    }
    // The sides stop one row short, so the corner at (b, r) keeps what it held.
    for (int32_t y = t; y < b; ++y) {
      map[At(y, l, width)] = 0;
      map[At(y, r, width)] = 0;
    }
  }
}

bool DrawComponentMap(const ComponentSet& set, const uint8_t* edges, int32_t width, int32_t height,
                      const DumpTarget& dumps) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto* map = static_cast<uint8_t*>(HeapObtain(bytes));
  if (map == nullptr) {
    return false;
  }
  PaintComponentMap(set, edges, width, height, map);
  WriteDump(dumps, "trivo_cca.bmp", map, width, height);
  HeapRelease(map, bytes);
  return true;
}

}  // namespace bizcard
