// edge_segments.cpp -- gradients, region growing by direction, line fits, joining
#include "edge_segments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "../byte_lanes.h"
#include "../wider_vectors.h"
#include "locate_tuning.h"
#include "plane_geometry.h"

namespace bizcard {

namespace {

// The Sobel gradient of the inner cell at `c`, in a picture `w` cells wide.
inline void GradientAt(const uint8_t* c, ptrdiff_t w, int32_t* gx, int32_t* gy) {
  *gx = (c[-w + 1] + 2 * c[1] + c[w + 1]) - (c[-w - 1] + 2 * c[-1] + c[w - 1]);
  *gy = (c[w - 1] + 2 * c[w] + c[w + 1]) - (c[-w - 1] + 2 * c[-w] + c[-w + 1]);
}

}  // namespace

void CellGradient(const ReducedPicture& picture, int32_t row, int32_t column, int32_t* gx,
                  int32_t* gy) {
  const auto w = static_cast<ptrdiff_t>(picture.width);
  GradientAt(picture.cells + static_cast<ptrdiff_t>(row) * w + column, w, gx, gy);
}

namespace {

// The gradients of a row's inner cells, from the rows above, at and below it; built for AVX2
// as well, where it is twice as wide.
BIZCARD_WIDER_VECTORS
void GradientRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, size_t w,
                 uint8_t* out) {
  for (size_t j = 1; j + 1 < w; ++j) {
    const int gx =
        (up[j + 1] + 2 * mid[j + 1] + down[j + 1]) - (up[j - 1] + 2 * mid[j - 1] + down[j - 1]);
    const int gy = (down[j - 1] + 2 * down[j] + down[j + 1]) - (up[j - 1] + 2 * up[j] + up[j + 1]);
    const int magnitude = (std::abs(gx) + std::abs(gy) + 2) >> 2;
    out[j] = static_cast<uint8_t>(std::min(magnitude, kMaxGradient));
  }
}

}  // namespace

int32_t MeasureGradients(const ReducedPicture& picture, const SegmentWork& work) {
  const auto w = static_cast<size_t>(picture.width);
  const auto h = static_cast<size_t>(picture.height);
  // Only the outermost cells have no gradient to compute; they are zero. A picture of the
  // narrowest or lowest frames may have no inner cell at all.
  const bool hasInner = w >= 3 && h >= 3;
  if (hasInner) {
    std::memset(work.gradient, 0, w);
    std::memset(work.gradient + (h - 1) * w, 0, w);
  } else {
    std::memset(work.gradient, 0, w * h);
  }
  ByteCounts counts{};
  for (size_t i = 1; hasInner && i + 1 < h; ++i) {
    const uint8_t* up = picture.cells + (i - 1) * w;
    uint8_t* out = work.gradient + i * w;
    GradientRow(up, up + w, up + 2 * w, w, out);
    out[0] = 0;
    out[w - 1] = 0;
    CountBytes(out + 1, w - 2, &counts);
  }
  const uint64_t total = static_cast<uint64_t>(w - 2) * (h - 2);
  uint64_t seen = 0;
  int32_t median = 0;
  while (median < kMaxGradient &&
         (seen += CountOf(counts, static_cast<size_t>(median))) * 2 < total) {
    ++median;
  }
  return std::min(kMaxGradient, std::max(kMinEdgeGradient, kEdgeGradientOverMedian * median));
}

namespace {

// Moments of a region, each cell weighted by its gradient.
struct Moments {
  double weight;
  double x;
  double y;
  double xx;
  double xy;
  double yy;
};

struct Growth {
  const ReducedPicture* picture;
  const SegmentWork* work;
  int32_t threshold;
  int32_t count;
  double dx;  // the sum of the cells' unit gradients
  double dy;
  Moments m;
};

bool IsAligned(const Growth& g, int32_t gx, int32_t gy) {
  const double dot = gx * g.dx + gy * g.dy;
  if (dot <= 0) {
    return false;
  }
  const double norms =
      (static_cast<double>(gx) * gx + static_cast<double>(gy) * gy) * (g.dx * g.dx + g.dy * g.dy);
  return dot * dot >= kAlignedCosineSquared * norms;
}

// A region's cell as the work's region holds it: its row and column, 16 bits each (the
// reduced picture is at most kReducedLongSide cells a side), so that no cell's place is
// found again by a division.
inline int32_t PackedCell(int32_t row, int32_t column) {
  return row << 16 | column;
}
inline int32_t RowOf(int32_t packed) {
  return packed >> 16;
}
inline int32_t ColumnOf(int32_t packed) {
  return packed & 0xFFFF;
}

void Take(Growth* g, int32_t row, int32_t column, int32_t gx, int32_t gy) {
  const int32_t index = row * g->picture->width + column;
  g->work->gradient[index] |= kTakenMark;
  g->work->region[g->count++] = PackedCell(row, column);
  const double norm = std::sqrt(static_cast<double>(gx) * gx + static_cast<double>(gy) * gy);
  g->dx += gx / norm;
  g->dy += gy / norm;
  const double weight = g->work->gradient[index] & kGradientBits;
  const double x = column + 0.5;
  const double y = row + 0.5;
  g->m.weight += weight;
  g->m.x += weight * x;
  g->m.y += weight * y;
  g->m.xx += weight * x * x;
  g->m.xy += weight * x * y;
  g->m.yy += weight * y * y;
}

// Grows the region of the inner cell (row, column) over its 8 neighbours, breadth first. The
// plane's outermost cells have no gradient, so a region never reaches them and every cell
// it takes has its 8 neighbours inside the picture.
void Grow(Growth* g, int32_t row, int32_t column) {
  const ReducedPicture& p = *g->picture;
  const auto w = static_cast<ptrdiff_t>(p.width);
  int32_t gx = 0;
  int32_t gy = 0;
  GradientAt(p.cells + row * w + column, w, &gx, &gy);
  Take(g, row, column, gx, gy);
  for (int32_t head = 0; head < g->count; ++head) {
    const int32_t at = g->work->region[head];
    const int32_t atRow = RowOf(at);
    const int32_t atColumn = ColumnOf(at);
    for (int32_t dr = -1; dr <= 1; ++dr) {
      for (int32_t dc = -1; dc <= 1; ++dc) {
        const int32_t r = atRow + dr;
        const int32_t c = atColumn + dc;
        const ptrdiff_t index = r * w + c;
        const uint8_t cell = g->work->gradient[index];
        if ((cell & kTakenMark) != 0 || cell < g->threshold || g->count >= kMaxRegionCells) {
          continue;
        }
        GradientAt(p.cells + index, w, &gx, &gy);
        if (IsAligned(*g, gx, gy)) {
          Take(g, r, c, gx, gy);
        }
      }
    }
  }
}

// Fits the grown region's line; false when it is too short or too thick to be one.
bool FitSegment(const Growth& g, Segment* s) {
  const Moments& m = g.m;
  if (m.weight <= 0) {
    return false;
  }
  const double cx = m.x / m.weight;
  const double cy = m.y / m.weight;
  const double sxx = m.xx / m.weight - cx * cx;
  const double sxy = m.xy / m.weight - cx * cy;
  const double syy = m.yy / m.weight - cy * cy;
  const double half = 0.5 * (sxx - syy);
  const double root = std::sqrt(half * half + sxy * sxy);
  const double major = 0.5 * (sxx + syy) + root;
  const double minor = std::max(0.0, 0.5 * (sxx + syy) - root);
  Point along =
      std::fabs(sxx) >= std::fabs(syy) ? Point{major - syy, sxy} : Point{sxy, major - sxx};
  double norm = Length(along);
  if (norm <= 0) {
    // A round blob: take the line across the mean gradient.
    along = Point{-g.dy, g.dx};
    norm = Length(along);
    if (norm <= 0) {
      return false;
    }
  }
  along = (1.0 / norm) * along;
  // Brighter side to the right as seen: the mean gradient on NormalOf(along)'s side.
  if (Dot(NormalOf(along), Point{g.dx, g.dy}) < 0) {
    along = -1.0 * along;
  }
  double low = 0;
  double high = 0;
  for (int32_t k = 0; k < g.count; ++k) {
    const int32_t cell = g.work->region[k];
    const Point p{ColumnOf(cell) + 0.5 - cx, RowOf(cell) + 0.5 - cy};
    const double t = Dot(p, along);
    low = std::min(low, t);
    high = std::max(high, t);
  }
  // The ends of the outermost cells, not their centres.
  low -= 0.5;
  high += 0.5;
  const double length = high - low;
  if (length < kMinSegmentCells || std::sqrt(minor) > kMaxSegmentSpread + 0.05 * length) {
    return false;
  }
  const Point centre{cx, cy};
  s->from = centre + low * along;
  s->to = centre + high * along;
  s->along = along;
  s->length = length;
  s->strength = m.weight / g.count;
  return true;
}

// Seeds are sought a block of cells at a time: most blocks hold none, and a test of a whole
// block is a few vector instructions.
constexpr size_t kScanBlock = 64;

// True when one of the `count` cells from `cells` lies in low .. high (low <= high): one
// subtraction and one comparison a cell.
bool HasCellInBand(const uint8_t* cells, size_t count, uint8_t low, uint8_t high) {
  const auto span = static_cast<uint8_t>(high - low);
  uint8_t any = 0;
  for (size_t i = 0; i < count; ++i) {
    any |= static_cast<uint8_t>(static_cast<uint8_t>(cells[i] - low) <= span);
  }
  return any != 0;
}

// Keeps the `capacity` longest segments, in no order: when the list is full a longer segment
// takes the shortest one's place.
void Keep(const Segment& s, Segment* segments, int32_t* count, int32_t capacity,
          int32_t* shortest) {
  if (*count < capacity) {
    segments[(*count)++] = s;
    return;
  }
  if (*shortest < 0) {
    *shortest = 0;
    for (int32_t i = 1; i < *count; ++i) {
      *shortest = segments[i].length < segments[*shortest].length ? i : *shortest;
    }
  }
  if (segments[*shortest].length < s.length) {
    segments[*shortest] = s;
    *shortest = -1;
  }
}

// True when `b` continues `a` along one line with the same brighter side.
bool Continues(const Segment& a, const Segment& b) {
  if (Dot(a.along, b.along) <= 0 || std::fabs(Cross(a.along, b.along)) > kJoinSine) {
    return false;
  }
  const Line line{a.from, a.along};
  if (std::fabs(SignedDistance(line, b.from)) > kJoinOffsetCells ||
      std::fabs(SignedDistance(line, b.to)) > kJoinOffsetCells) {
    return false;
  }
  const double bFrom = Dot(b.from - a.from, a.along);
  const double bTo = Dot(b.to - a.from, a.along);
  const double gap = std::max(bFrom - a.length, -bTo);
  return gap <= std::max(a.length, b.length);
}

Segment Joined(const Segment& a, const Segment& b) {
  const double bFrom = Dot(b.from - a.from, a.along);
  const double bTo = Dot(b.to - a.from, a.along);
  const double low = std::min(0.0, bFrom);
  const double high = std::max(a.length, bTo);
  // The longer piece's line carries the joined one.
  const Segment& base = a.length >= b.length ? a : b;
  const Line line{base.from, base.along};
  const Point start = a.from + low * a.along;
  const Point end = a.from + high * a.along;
  Segment s{};
  s.along = base.along;
  s.from = start - SignedDistance(line, start) * NormalOf(base.along);
  s.to = end - SignedDistance(line, end) * NormalOf(base.along);
  s.length = Distance(s.from, s.to);
  s.strength = (a.strength * a.length + b.strength * b.length) / (a.length + b.length);
  return s;
}

// Joins collinear pieces until none is left to join: each pass lets every segment take in all
// the later ones that continue it; keeps the list longest first.
int32_t JoinPieces(Segment* segments, int32_t count) {
  bool joined = true;
  while (joined) {
    joined = false;
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t k = i + 1; k < count;) {
        const bool forward = Continues(segments[i], segments[k]);
        if (!forward && !Continues(segments[k], segments[i])) {
          ++k;
          continue;
        }
        segments[i] = forward ? Joined(segments[i], segments[k]) : Joined(segments[k], segments[i]);
        segments[k] = segments[--count];
        joined = true;
      }
    }
  }
  // A total order (longest first, then by the ends), so that any sort gives the same list.
  std::sort(segments, segments + count, [](const Segment& a, const Segment& b) {
    if (a.length != b.length) {
      return a.length > b.length;
    }
    const double ka[4] = {a.from.x, a.from.y, a.to.x, a.to.y};
    const double kb[4] = {b.from.x, b.from.y, b.to.x, b.to.y};
    return std::lexicographical_compare(ka, ka + 4, kb, kb + 4);
  });
  return count;
}

// The near-edge marks of a row's inner cells into `marks`, from the gradients of the rows
// above, at and below it, read without their high bits; built for AVX2 as well.
BIZCARD_WIDER_VECTORS
void NearEdgeRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, size_t w,
                 uint8_t least, uint8_t* marks) {
  for (size_t j = 1; j + 1 < w; ++j) {
    const auto clean = [](uint8_t cell) { return static_cast<uint8_t>(cell & kGradientBits); };
    const uint8_t most = std::max(
        {clean(mid[j]), clean(mid[j - 1]), clean(mid[j + 1]), clean(up[j]), clean(down[j])});
    marks[j] = most >= least ? kNearEdgeMark : 0;
  }
}

// Clears the marks of the cells the regions took and marks each inner cell that is an edge
// cell or has one above, below, left or right of it, once for the whole picture: the
// outlines' sides are weighed by thousands of such looks. Regions take inner cells only (the
// border has no gradient), so only those are rewritten. Each row's marks are made in the
// region's room first, so that the loop reads only gradients and writes elsewhere, which the
// compiler turns into vector code.
void MarkNearEdges(const ReducedPicture& picture, const SegmentWork& work, int32_t threshold) {
  static_assert(sizeof(int32_t) * kMaxRegionCells >= kReducedLongSide);
  const auto w = static_cast<size_t>(picture.width);
  const auto h = static_cast<size_t>(picture.height);
  auto* marks = reinterpret_cast<uint8_t*>(work.region);
  uint8_t* const gradient = work.gradient;
  for (size_t i = 1; i + 1 < h; ++i) {
    uint8_t* mid = gradient + i * w;
    NearEdgeRow(mid - w, mid, mid + w, w, static_cast<uint8_t>(threshold), marks);
    for (size_t j = 1; j + 1 < w; ++j) {
      mid[j] = static_cast<uint8_t>((mid[j] & kGradientBits) | marks[j]);
    }
  }
}

}  // namespace

int32_t FindSegments(const ReducedPicture& picture, const SegmentWork& work, int32_t threshold,
                     Segment* segments, int32_t capacity) {
  const auto cells = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  int32_t count = 0;
  int32_t shortest = -1;  // the shortest kept segment, -1 when it must be looked for again
  // Strong seeds first, so that a region starts on the middle of its edge rather than on a
  // flank; taken cells read kTakenMark and more, above every band.
  const int32_t strong = std::min(kMaxGradient, kStrongSeedFactor * threshold);
  const int32_t bands[2][2] = {{strong, kMaxGradient + 1}, {threshold, strong}};
  const auto width = static_cast<size_t>(picture.width);
  for (const auto& band : bands) {
    if (band[0] >= band[1]) {
      continue;  // the strong band takes every edge cell
    }
    const auto low = static_cast<uint8_t>(band[0]);
    const auto high = static_cast<uint8_t>(band[1] - 1);
    for (size_t block = 0; block < cells; block += kScanBlock) {
      const size_t end = std::min(cells, block + kScanBlock);
      // Growing only takes cells out of a band, so a block with no seed now gets none.
      if (!HasCellInBand(work.gradient + block, end - block, low, high)) {
        continue;
      }
      for (size_t index = block; index < end; ++index) {
        const int32_t gradient = work.gradient[index];
        if (gradient < band[0] || gradient >= band[1]) {
          continue;
        }
        Growth g{&picture, &work, threshold, 0, 0, 0, Moments{}};
        Grow(&g, static_cast<int32_t>(index / width), static_cast<int32_t>(index % width));
        Segment s{};
        if (FitSegment(g, &s)) {
          Keep(s, segments, &count, capacity, &shortest);
        }
      }
    }
  }
  MarkNearEdges(picture, work, threshold);
  return JoinPieces(segments, count);
}

}  // namespace bizcard
