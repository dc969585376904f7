// outline_candidates.cpp -- corners between segments, rings of four, rows of three
#include "outline_candidates.h"

#include <algorithm>
#include <cmath>

#include "locate_tuning.h"
#include "plane_geometry.h"

namespace bizcard {
namespace {

// A segment as one of its two sides: `reversed` runs it the other way (card darker).
struct Side {
  Point from;
  Point to;
  Point along;
  double length;
};

Side SideOf(const Segment* segments, int32_t side) {
  const Segment& s = segments[side / 2];
  if ((side & 1) == 0) {
    return Side{s.from, s.to, s.along, s.length};
  }
  return Side{s.to, s.from, -1.0 * s.along, s.length};
}

// Where `p` lies along the side, from its start.
double Along(const Side& side, Point p) {
  return Dot(p - side.from, side.along);
}

bool EndsAt(const Side& side, Point p) {
  const double t = Along(side, p);
  const double slack = kCornerSlackCells;
  return t >= side.length * (1 - kCornerOverlap) - slack &&
         t <= side.length * (1 + kCornerReach) + slack;
}

bool StartsAt(const Side& side, Point p) {
  const double t = Along(side, p);
  const double slack = kCornerSlackCells;
  return t <= side.length * kCornerOverlap + slack && t >= -side.length * kCornerReach - slack;
}

// How far from a segment's middle a corner of it can lie, along its line: EndsAt and
// StartsAt reach (1/2 + kCornerReach) of its length and the slack beyond; a cell more, so
// that rounding never turns a corner away.
double CornerReachOf(const Segment& s) {
  return (0.5 + kCornerReach) * s.length + kCornerSlackCells + 1;
}

int32_t FindCorners(const Segment* segments, int32_t count, Corner* corners) {
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Point middle = 0.5 * (segments[i].from + segments[i].to);
    const double reach = CornerReachOf(segments[i]);
    for (int32_t k = i + 1; k < count; ++k) {
      // Both segments' reaches hold the crossing, so their middles are no farther apart than
      // the two reaches: most pairs of a frame fail this cheaply.
      const Point gap = 0.5 * (segments[k].from + segments[k].to) - middle;
      const double both = reach + CornerReachOf(segments[k]);
      if (Dot(gap, gap) > both * both ||
          std::fabs(Dot(segments[i].along, segments[k].along)) > kMaxCornerCosine) {
        continue;
      }
      Point at{};
      if (!Intersect(Line{segments[i].from, segments[i].along},
                     Line{segments[k].from, segments[k].along}, &at)) {
        continue;
      }
      for (int32_t pick = 0; pick < 8; ++pick) {
        const int32_t first = (pick & 4) == 0 ? 2 * i + (pick & 1) : 2 * k + (pick & 1);
        const int32_t second =
            (pick & 4) == 0 ? 2 * k + ((pick >> 1) & 1) : 2 * i + ((pick >> 1) & 1);
        const Side a = SideOf(segments, first);
        const Side b = SideOf(segments, second);
        if (Cross(a.along, b.along) > 0 && EndsAt(a, at) && StartsAt(b, at) &&
            found < kMaxCorners) {
          corners[found++] = Corner{static_cast<int16_t>(first), static_cast<int16_t>(second), at};
        }
      }
    }
  }
  // A total order, so that any sort gives the same list.
  std::sort(corners, corners + found, [](const Corner& a, const Corner& b) {
    if (a.first != b.first) {
      return a.first < b.first;
    }
    if (a.second != b.second) {
      return a.second < b.second;
    }
    return a.at.x != b.at.x ? a.at.x < b.at.x : a.at.y < b.at.y;
  });
  return found;
}

// A side's places that lie in inner cells of the picture, and those of them marked near an
// edge.
struct EdgeCount {
  int32_t hits;
  int32_t places;
};

double ShareOf(const EdgeCount& count) {
  return count.places == 0 ? 0.0 : static_cast<double>(count.hits) / count.places;
}

// How often a count that is to beat another checks whether it still can.
constexpr int32_t kBeatCheckPlaces = 4;

// Adds to `count` the places, `spacing` cells apart, along the side from a to b (its middle
// 80 %). With `beat` (some places inside), gives up and returns false once the side's share
// can no longer be larger than beat's: were every place left inside and near an edge, the
// share would be (hits + left) / (places + left); when that is at most beat's as fractions,
// so are the doubles, rounding being monotonic.
bool CountEdgeCells(Point a, Point b, const ReducedPicture& picture, const uint8_t* gradient,
                    double spacing, const EdgeCount* beat, EdgeCount* count) {
  const auto n = static_cast<int32_t>(std::max(4.0, Distance(a, b) / spacing));
  const Point ab = b - a;
  // A place's cell is inner when its coordinates lie in [1, side - 1); there they are positive,
  // so the cell is their truncation.
  const double right = picture.width - 1;
  const double bottom = picture.height - 1;
  int32_t inside = 0;
  int32_t near = 0;
  for (int32_t m = 0; m < n; ++m) {
    if (beat != nullptr && m % kBeatCheckPlaces == 0) {
      const int64_t left = n - m;
      if ((near + left) * beat->places <= beat->hits * (inside + left)) {
        return false;
      }
    }
    const double t = 0.1 + 0.8 * (m + 0.5) / n;
    const Point p = a + t * ab;
    if (!(p.x >= 1 && p.y >= 1 && p.x < right && p.y < bottom)) {
      continue;
    }
    ++inside;
    const ptrdiff_t cell = static_cast<ptrdiff_t>(static_cast<int32_t>(p.y)) * picture.width +
                           static_cast<int32_t>(p.x);
    near += (gradient[cell] & kNearEdgeMark) != 0 ? 1 : 0;
  }
  count->places += inside;
  count->hits += near;
  return true;
}

// The share of the outline's sides along which the picture has edge cells.
double CoarseSupport(const Point corners[4], const ReducedPicture& picture,
                     const uint8_t* gradient) {
  EdgeCount count{0, 0};
  for (int32_t k = 0; k < 4; ++k) {
    CountEdgeCells(corners[k], corners[(k + 1) % 4], picture, gradient, 1.0, nullptr, &count);
  }
  return ShareOf(count);
}

// True when the cell at (row, column) or one beside it (none on the picture's border) is an
// edge cell whose gradient points within the segments' aligned turn of `normal` times `sense`
// (either way for a sense of 0).
bool HasEdgeAlong(const ReducedPicture& picture, const uint8_t* gradient, int32_t threshold,
                  int32_t row, int32_t column, Point normal, int8_t sense) {
  const int32_t rows[5] = {row, row, row, row - 1, row + 1};
  const int32_t columns[5] = {column, column - 1, column + 1, column, column};
  for (int32_t i = 0; i < 5; ++i) {
    const uint8_t cell = gradient[static_cast<ptrdiff_t>(rows[i]) * picture.width + columns[i]];
    if ((cell & kGradientBits) < threshold) {
      continue;
    }
    int32_t gx = 0;
    int32_t gy = 0;
    CellGradient(picture, rows[i], columns[i], &gx, &gy);
    const double dot = gx * normal.x + gy * normal.y;
    const double norm = static_cast<double>(gx) * gx + static_cast<double>(gy) * gy;
    const double signedDot = sense == 0 ? std::fabs(dot) : sense * dot;
    if (signedDot > 0 && dot * dot >= kAlignedCosineSquared * norm) {
      return true;
    }
  }
  return false;
}

// The share of the places just beyond the outline's seen corners, along its sides' lines, with
// edge cells running the side's way at or beside them: a card's sides end at its corners, a grid's
// lines run on through them, and on a grid nearly every outline has edge cells all along its sides.
// A corner next to a hidden side is placed, so the side may go on past it.
double CoarseContinuation(const Point corners[4], const int8_t polarity[4], bool hiddenLast,
                          const ReducedPicture& picture, const uint8_t* gradient,
                          int32_t threshold) {
  int32_t hits = 0;
  int32_t places = 0;
  for (int32_t k = 0; k < 4; ++k) {
    if (hiddenLast && k == 3) {
      continue;
    }
    const Point start = corners[k];
    const Point end = corners[(k + 1) % 4];
    const double length = Distance(start, end);
    if (!(length > 0)) {
      continue;
    }
    const Point along = (1.0 / length) * (end - start);
    for (int32_t m = 0; m < 2 * kBeyondPlaces; ++m) {
      const bool before = m < kBeyondPlaces;
      if (hiddenLast && (before ? k == 0 : k == 2)) {
        continue;
      }
      const double t =
          kBeyondNear + (kBeyondFar - kBeyondNear) * (m % kBeyondPlaces) / (kBeyondPlaces - 1);
      const Point p = before ? start - (t * length) * along : end + (t * length) * along;
      const auto column = static_cast<int32_t>(std::floor(p.x));
      const auto row = static_cast<int32_t>(std::floor(p.y));
      if (row < 2 || column < 2 || row >= picture.height - 2 || column >= picture.width - 2) {
        continue;
      }
      ++places;
      hits += HasEdgeAlong(picture, gradient, threshold, row, column, NormalOf(along), polarity[k])
                  ? 1
                  : 0;
    }
  }
  return places == 0 ? 0.0 : static_cast<double>(hits) / places;
}

// The share of the outline's perimeter inside the picture: each side clipped to it.
double InsideShare(const Point corners[4], const ReducedPicture& picture) {
  double inside = 0;
  double total = 0;
  for (int32_t k = 0; k < 4; ++k) {
    const Point a = corners[k];
    const Point d = corners[(k + 1) % 4] - a;
    const double length = Length(d);
    total += length;
    double low = 0;
    double high = 1;
    const double starts[2] = {a.x, a.y};
    const double runs[2] = {d.x, d.y};
    const double ends[2] = {static_cast<double>(picture.width),
                            static_cast<double>(picture.height)};
    for (int32_t axis = 0; axis < 2; ++axis) {
      if (runs[axis] == 0) {
        if (starts[axis] < 0 || starts[axis] > ends[axis]) {
          high = -1;
        }
        continue;
      }
      const double t0 = (0 - starts[axis]) / runs[axis];
      const double t1 = (ends[axis] - starts[axis]) / runs[axis];
      low = std::max(low, std::min(t0, t1));
      high = std::min(high, std::max(t0, t1));
    }
    inside += high > low ? (high - low) * length : 0.0;
  }
  return total > 0 ? inside / total : 0.0;
}

// Why a shape of these corners is no card's, or kNone.
LocateMiss ShapeMiss(const Point corners[4], const OutlineLimits& limits) {
  if (!IsConvexClockwise(corners)) {
    return LocateMiss::kNotFourSides;
  }
  const double area = 0.5 * TwiceArea(corners, 4);
  if (area < limits.minArea) {
    return LocateMiss::kTooSmall;
  }
  if (area > limits.maxArea) {
    return LocateMiss::kTooLarge;
  }
  const double first = Distance(corners[0], corners[1]) + Distance(corners[2], corners[3]);
  const double second = Distance(corners[1], corners[2]) + Distance(corners[3], corners[0]);
  const double proportion = std::max(first, second) / std::max(1e-9, std::min(first, second));
  if (proportion < limits.minProportion || proportion > limits.maxProportion) {
    return LocateMiss::kWrongProportion;
  }
  return LocateMiss::kNone;
}

struct Search {
  const Segment* segments;
  const ReducedPicture* picture;
  const uint8_t* gradient;
  int32_t threshold;  // the edge threshold, for the gradient's direction beyond corners
  const OutlineLimits* limits;
  Outline* outlines;
  int32_t capacity;
  int32_t count;
  RejectedShape* rejected;
  int32_t rejectedWeighed;
  int32_t offered;  // outlines offered so far, kept or not
  int32_t weakest;  // the weakest outline kept, -1 when it must be looked for again
};

constexpr int32_t kWeighedRejections = 64;

void Offer(Search* s, const Point corners[4], const int8_t polarity[4], double seenDepth = 0) {
  if (s->offered >= kMaxOffers) {
    return;
  }
  ++s->offered;
  const LocateMiss miss = ShapeMiss(corners, *s->limits);
  if (miss == LocateMiss::kNotFourSides) {
    return;
  }
  if (miss != LocateMiss::kNone) {
    // Only the first few turned away are weighed: they only tell why nothing was found.
    if (s->rejectedWeighed < kWeighedRejections) {
      ++s->rejectedWeighed;
      const double support = CoarseSupport(corners, *s->picture, s->gradient);
      if (s->rejected->miss == LocateMiss::kNone || support > s->rejected->coarseSupport) {
        *s->rejected = RejectedShape{support, miss};
      }
    }
    return;
  }
  const double support = CoarseSupport(corners, *s->picture, s->gradient);
  const double rank = support * InsideShare(corners, *s->picture) *
                      (1 - CoarseContinuation(corners, polarity, seenDepth > 0, *s->picture,
                                              s->gradient, s->threshold));
  // When the room is full the weakest outline kept gives way to a better one.
  int32_t at = s->count;
  if (s->count < s->capacity) {
    ++s->count;
  } else {
    if (s->weakest < 0) {
      s->weakest = 0;
      for (int32_t i = 1; i < s->count; ++i) {
        if (s->outlines[i].rank < s->outlines[s->weakest].rank) {
          s->weakest = i;
        }
      }
    }
    if (s->outlines[s->weakest].rank >= rank) {
      return;
    }
    at = s->weakest;
    s->weakest = -1;
  }
  Outline& o = s->outlines[at];
  for (int32_t k = 0; k < 4; ++k) {
    o.corners[k] = corners[k];
    o.polarity[k] = polarity[k];
  }
  o.coarseSupport = support;
  o.rank = rank;
  o.seenDepth = seenDepth;
}

int8_t PolarityOf(const Segment* segments, int32_t side) {
  if (segments[side / 2].mixed) {
    return 0;
  }
  return (side & 1) == 0 ? 1 : -1;
}

bool RunOpposite(const Side& a, const Side& b) {
  return Dot(a.along, b.along) <= -kMinOppositeCosine;
}

// The hidden fourth side of three in a row: as far from the middle side as the nearest of
// the common proportion's two lengths that still holds what is seen of the other two.
void OfferRowOfThree(Search* s, const Corner& first, const Corner& second) {
  const Side x = SideOf(s->segments, first.first);
  const Side z = SideOf(s->segments, second.second);
  const Point b = first.at;
  const Point c = second.at;
  const double middle = Distance(b, c);
  const double seen = std::max({Along(x, b), Dot(z.to - c, z.along), 1.0});
  double depth = middle / kCommonProportion;
  if (depth < 0.9 * seen) {
    depth = middle * kCommonProportion;
  }
  if (depth < 0.9 * seen) {
    return;
  }
  const Point corners[4] = {b - depth * x.along, b, c, c + depth * z.along};
  const int8_t polarity[4] = {PolarityOf(s->segments, first.first),
                              PolarityOf(s->segments, first.second),
                              PolarityOf(s->segments, second.second), 0};
  Offer(s, corners, polarity, seen);
}

// Counts the places past `corner` along the side's line (ahead of it, or behind it for a side
// that starts there) from kBeyondNear to kBeyondFar of its length, and those with edge cells
// running its way, in either sense.
void CountRunningOn(const Search& s, const Side& side, Point corner, bool ahead, int32_t* hits,
                    int32_t* places) {
  const Point step = (ahead ? side.length : -side.length) * side.along;
  for (int32_t m = 0; m < kBeyondPlaces; ++m) {
    const double t = kBeyondNear + (kBeyondFar - kBeyondNear) * m / (kBeyondPlaces - 1);
    const Point p = corner + t * step;
    const auto column = static_cast<int32_t>(std::floor(p.x));
    const auto row = static_cast<int32_t>(std::floor(p.y));
    if (row < 2 || column < 2 || row >= s.picture->height - 2 || column >= s.picture->width - 2) {
      continue;
    }
    ++*places;
    *hits += HasEdgeAlong(*s.picture, s.gradient, s.threshold, row, column, NormalOf(side.along), 0)
                 ? 1
                 : 0;
  }
}

// True when some side w makes corners z -> w and w -> x where z and x end: no farther past
// their ends than a corner may lie inside them. A ring closed farther out, by a line beyond
// the ends (a grid's, a shadow's), leaves the row its own outline; so does one that z and x
// run on past (in either sense), a print's edge across a card.
bool ClosesRing(const Search& s, const Corner* corners, const int32_t* starts, int32_t x,
                int32_t z) {
  const Side first = SideOf(s.segments, x);
  const Side last = SideOf(s.segments, z);
  for (int32_t c3 = starts[z]; c3 < starts[z + 1]; ++c3) {
    if (Along(last, corners[c3].at) > last.length * (1 + kCornerOverlap) + kCornerSlackCells) {
      continue;
    }
    const int32_t w = corners[c3].second;
    for (int32_t c4 = starts[w]; c4 < starts[w + 1]; ++c4) {
      if (corners[c4].second != x ||
          Along(first, corners[c4].at) < -first.length * kCornerOverlap - kCornerSlackCells) {
        continue;
      }
      int32_t hits = 0;
      int32_t places = 0;
      CountRunningOn(s, last, corners[c3].at, true, &hits, &places);
      CountRunningOn(s, first, corners[c4].at, false, &hits, &places);
      if (places == 0 || 2 * hits < places) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

int32_t AddMixedSides(Segment* segments, int32_t count, int32_t capacity) {
  int32_t total = count;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t k = i + 1; k < count && total < capacity; ++k) {
      const Segment& a = segments[i];
      const Segment& b = segments[k];
      if (a.mixed || b.mixed || Dot(a.along, b.along) >= 0 ||
          std::fabs(Cross(a.along, b.along)) > kJoinSine) {
        continue;
      }
      const Line line{a.from, a.along};
      if (std::fabs(SignedDistance(line, b.from)) > kJoinOffsetCells ||
          std::fabs(SignedDistance(line, b.to)) > kJoinOffsetCells) {
        continue;
      }
      // b runs the other way: along a's line it spans from b.to to b.from.
      const double bLow = Dot(b.to - a.from, a.along);
      const double bHigh = Dot(b.from - a.from, a.along);
      const double low = std::min(0.0, bLow);
      const double high = std::max(a.length, bHigh);
      const double gap = std::max(bLow - a.length, -bHigh);
      const double slack = kJoinSine * (high - low) + kCornerSlackCells;
      if (std::fabs(gap) > slack) {
        continue;
      }
      const Segment& base = a.length >= b.length ? a : b;
      const Point along = base.length == a.length ? a.along : -1.0 * b.along;
      const Line baseLine{base.from, along};
      const Point start = a.from + low * a.along;
      const Point end = a.from + high * a.along;
      Segment& m = segments[total++];
      m = Segment{};
      m.along = along;
      m.from = start - SignedDistance(baseLine, start) * NormalOf(along);
      m.to = end - SignedDistance(baseLine, end) * NormalOf(along);
      m.length = Distance(m.from, m.to);
      m.strength = (a.strength * a.length + b.strength * b.length) / (a.length + b.length);
      m.mixed = true;
    }
  }
  return total;
}

void SeekHiddenSide(Outline* outline, const ReducedPicture& picture, const uint8_t* gradient,
                    const OutlineLimits& limits) {
  // Rows of three are offered with their hidden side last, from corner 3 back to corner 0.
  if (!(outline->seenDepth > 0)) {
    return;
  }
  const Point b = outline->corners[1];
  const Point c = outline->corners[2];
  const double middle = Distance(b, c);
  const double placed = Distance(outline->corners[0], b);
  if (!(middle > 0) || !(placed > 0)) {
    return;
  }
  const Point x = (1.0 / placed) * (outline->corners[0] - b);
  const double zLength = Distance(outline->corners[3], c);
  if (!(zLength > 0)) {
    return;
  }
  const Point z = (1.0 / zLength) * (outline->corners[3] - c);
  // Depths for the middle side as the long side and as the short one: two cells apart,
  // sampled every other cell, then the best of them and its neighbours sampled fully. Only a
  // depth with more support than the best so far counts, so a count stops once it cannot.
  struct Best {
    double depth;
    EdgeCount count;
    double support;
  };
  const auto countAt = [&](double depth, double spacing, const EdgeCount* beat, EdgeCount* count) {
    return CountEdgeCells(c + depth * z, b + depth * x, picture, gradient, spacing, beat, count);
  };
  const auto tryDepth = [&](double depth, double spacing, Best* best) {
    EdgeCount count{0, 0};
    const EdgeCount* beat = best->count.places > 0 ? &best->count : nullptr;
    if (countAt(depth, spacing, beat, &count) && ShareOf(count) > best->support) {
      *best = Best{depth, count, ShareOf(count)};
    }
  };
  const auto startAt = [&](double spacing) {
    Best best{placed, EdgeCount{0, 0}, 0};
    countAt(placed, spacing, nullptr, &best.count);
    best.support = ShareOf(best.count);
    return best;
  };
  Best coarse = startAt(2.0);
  const double ranges[2][2] = {{middle / limits.maxProportion, middle / limits.minProportion},
                               {middle * limits.minProportion, middle * limits.maxProportion}};
  for (const auto& range : ranges) {
    const double from = std::max(range[0], 0.9 * outline->seenDepth);
    const int32_t steps = range[1] >= from ? static_cast<int32_t>((range[1] - from) / 2.0) : -1;
    for (int32_t k = 0; k <= steps; ++k) {
      tryDepth(from + 2.0 * k, 2.0, &coarse);
    }
  }
  Best fine = startAt(1.0);
  if (coarse.depth != placed) {
    for (const double depth : {coarse.depth - 1, coarse.depth, coarse.depth + 1}) {
      tryDepth(depth, 1.0, &fine);
    }
  }
  const double bestDepth = fine.depth;
  const double bestSupport = fine.support;
  if (bestDepth != placed && bestSupport >= kHiddenSideSupport) {
    outline->corners[0] = b + bestDepth * x;
    outline->corners[3] = c + bestDepth * z;
  }
}

int32_t FindOutlines(const Segment* segments, int32_t segmentCount, const ReducedPicture& picture,
                     const uint8_t* gradient, int32_t threshold, const OutlineLimits& limits,
                     Corner* corners, Outline* outlines, int32_t capacity,
                     RejectedShape* rejected) {
  const int32_t cornerCount = FindCorners(segments, segmentCount, corners);
  // starts[side] .. starts[side + 1]: the corners whose first side is `side`.
  int32_t starts[2 * (kMaxSegments + kMaxMixedSides) + 1] = {};
  for (int32_t k = 0; k < cornerCount; ++k) {
    ++starts[corners[k].first + 1];
  }
  for (int32_t side = 0; side < 2 * segmentCount; ++side) {
    starts[side + 1] += starts[side];
  }
  Search s{segments, &picture, gradient, threshold, &limits, outlines,
           capacity, 0,        rejected, 0,         0,       -1};
  // Rings of four first: they are the surer outlines when room runs out.
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t c1 = 0; c1 < cornerCount; ++c1) {
      const Corner& one = corners[c1];
      const int32_t x = one.first;
      const int32_t y = one.second;
      for (int32_t c2 = starts[y]; c2 < starts[y + 1]; ++c2) {
        const Corner& two = corners[c2];
        const int32_t z = two.second;
        if (z / 2 == x / 2 || !RunOpposite(SideOf(segments, x), SideOf(segments, z))) {
          continue;
        }
        if (pass == 1) {
          // Three sides whose ring closes are that ring's: its fourth side is seen.
          if (!ClosesRing(s, corners, starts, x, z)) {
            OfferRowOfThree(&s, one, two);
          }
          continue;
        }
        for (int32_t c3 = starts[z]; c3 < starts[z + 1]; ++c3) {
          const Corner& three = corners[c3];
          const int32_t w = three.second;
          if (w <= x || w / 2 == y / 2 || w / 2 == x / 2 || y < x || z < x ||
              !RunOpposite(SideOf(segments, y), SideOf(segments, w))) {
            continue;
          }
          for (int32_t c4 = starts[w]; c4 < starts[w + 1]; ++c4) {
            if (corners[c4].second != x) {
              continue;
            }
            const Point ring[4] = {corners[c4].at, one.at, two.at, three.at};
            const int8_t polarity[4] = {PolarityOf(segments, x), PolarityOf(segments, y),
                                        PolarityOf(segments, z), PolarityOf(segments, w)};
            Offer(&s, ring, polarity);
          }
        }
      }
    }
  }
  return s.count;
}

}  // namespace bizcard
