// locate_analysis.cpp -- the card locator's course: reduce, trace, join, measure, order
#include <algorithm>
#include <cmath>
#include <cstring>

#include "../byte_lanes.h"
#include "../cpu_features.h"
#include "../heap.h"
#include "edge_segments.h"
#include "fit_sides.h"
#include "locate.h"
#include "locate_tuning.h"
#include "outline_candidates.h"
#include "plane_geometry.h"
#include "reduce_frame.h"

namespace bizcard {

bool IsTooSmallToLocate(int32_t width, int32_t height) {
  return width < kLocateMinSide || height < kLocateMinSide;
}

bool IsLocatableSize(int32_t width, int32_t height) {
  return !IsTooSmallToLocate(width, height) && width <= kLocateMaxWidth &&
         height <= kLocateMaxHeight && static_cast<int64_t>(width) * height <= kLocateMaxPixels;
}

namespace {

// The call's working memory, one block carved into its parts.
struct LocateMemory {
  void* block;
  size_t bytes;
  ReducedPicture picture;
  uint32_t* rowSums;
  SegmentWork segmentWork;
  Segment* segments;
  Corner* corners;
  Outline* outlines;
};

size_t Rounded(size_t bytes) {
  return (bytes + 15) / 16 * 16;
}

bool ObtainMemory(const FrameView& frame, LocateMemory* m) {
  const int32_t scale = ReductionScale(frame.width, frame.height);
  m->picture = ReducedPicture{nullptr, frame.width / scale, frame.height / scale, scale};
  const size_t cells = static_cast<size_t>(m->picture.width) * m->picture.height;
  const size_t parts[] = {Rounded(cells),
                          Rounded(cells),
                          Rounded(ReductionRowBytes(frame.width)),
                          Rounded(sizeof(int32_t) * kMaxRegionCells),
                          Rounded(sizeof(Segment) * (kMaxSegments + kMaxMixedSides)),
                          Rounded(sizeof(Corner) * kMaxCorners),
                          Rounded(sizeof(Outline) * kMaxCandidates)};
  m->bytes = 0;
  for (const size_t part : parts) {
    m->bytes += part;
  }
  m->block = HeapObtain(m->bytes);
  if (m->block == nullptr) {
    return false;
  }
  auto* at = static_cast<uint8_t*>(m->block);
  m->picture.cells = at;
  at += parts[0];
  m->segmentWork.gradient = at;
  at += parts[1];
  m->rowSums = reinterpret_cast<uint32_t*>(at);
  at += parts[2];
  m->segmentWork.region = reinterpret_cast<int32_t*>(at);
  at += parts[3];
  m->segments = reinterpret_cast<Segment*>(at);
  at += parts[4];
  m->corners = reinterpret_cast<Corner*>(at);
  at += parts[5];
  m->outlines = reinterpret_cast<Outline*>(at);
  return true;
}

// The builds of the two loops that read the frame: the reduction and the profiles across the
// measured sides.
struct LocateKernels {
  ReduceCellRow reduceCellRow;
  FillProfile fillProfile;
};

LocateKernels ChosenKernels() {
#if BIZCARD_AVX2_KERNELS
  if (CpuHasAvx2()) {
    return LocateKernels{ReduceCellRowAvx2, FillProfileAvx2};
  }
#endif
  return LocateKernels{ReduceCellRowPortable, FillProfilePortable};
}

// The frame's noise, in grey levels: from the median difference of neighbouring pixels on a
// few dozen rows (a difference of two noisy pixels has a median of 0.954 sigma).
double FrameNoise(const FrameView& frame) {
  constexpr int32_t kNoiseRows = 48;
  // A stretch of a row's differences at a time, then counted: the differences in a loop of
  // their own become vector code.
  constexpr size_t kStretch = 256;
  ByteCounts counts{};
  uint64_t total = 0;
  const auto width = static_cast<size_t>(frame.width);
  const int32_t every = std::max(1, frame.height / kNoiseRows);
  for (int32_t r = every / 2; r < frame.height; r += every) {
    const uint8_t* row = RowAt(frame, static_cast<size_t>(r));
    for (size_t from = 1; from < width; from += kStretch) {
      const size_t count = std::min(kStretch, width - from);
      uint8_t differences[kStretch];
      if (HasPackedRows(frame)) {
        for (size_t k = 0; k < count; ++k) {
          differences[k] = AbsoluteDifference(row[from + k], row[from + k - 1]);
        }
      } else {
        const ptrdiff_t step = frame.step;
        for (size_t k = 0; k < count; ++k) {
          const auto c = static_cast<ptrdiff_t>(from + k);
          differences[k] = AbsoluteDifference(row[c * step], row[(c - 1) * step]);
        }
      }
      CountBytes(differences, count, &counts);
    }
    total += width - 1;
  }
  uint64_t seen = 0;
  int32_t median = 0;
  while (median < 255 && (seen += CountOf(counts, static_cast<size_t>(median))) * 2 < total) {
    ++median;
  }
  return (median + 0.5) / 0.954;
}

struct Scored {
  MeasuredOutline measured;
  double score;
  double area;
  double longSide;
  double shortSide;
  double contrast;  // the contrast factor of the score
  double visible;   // the share of its area inside the frame
  LocateMiss miss;  // kNone when its size and proportion are a card's
};

// How surely a measured outline is a card, from 0 to 1: the share of its sides found, their
// contrast against the noise, their straightness, the squareness of its corners and whether
// its sides agree on which of inside and outside is brighter.
void ScoreOutline(const Outline& outline, double noise, int32_t scale, Scored* s) {
  const MeasuredOutline& m = s->measured;
  const double needed = std::max(kMinStepLevels, kStepOverNoise * noise);
  const double ratio = m.step / needed;
  s->contrast = ratio * ratio / (1 + ratio * ratio);
  const double tolerance = 0.5 + 0.15 * scale;
  const double bend = m.residual / tolerance;
  const double straightness = 1 / (1 + bend * bend);
  double worstCosine = 0;
  for (int32_t k = 0; k < 4; ++k) {
    const Point a = m.corners[(k + 3) % 4] - m.corners[k];
    const Point b = m.corners[(k + 1) % 4] - m.corners[k];
    const double lengths = Length(a) * Length(b);
    worstCosine = std::max(worstCosine, lengths > 0 ? std::fabs(Dot(a, b)) / lengths : 1.0);
  }
  int32_t brighter = 0;
  int32_t darker = 0;
  for (const int8_t p : outline.polarity) {
    brighter += p > 0 ? 1 : 0;
    darker += p < 0 ? 1 : 0;
  }
  const double agreement = brighter > 0 && darker > 0 ? kMixedSidesFactor : 1.0;
  // Part of a cut card is guessed: it must show the rest more surely.
  const double cut = m.cut ? kCutFactor : 1.0;
  // A phone's corners are rounded by a tenth of its width and more, a card's by 3 mm at most.
  const double rounded =
      std::clamp((kMaxRounding - m.rounding) / (kMaxRounding - kCardRounding), 0.0, 1.0);
  // A side whose step does not hold a little way in and out is a line, not a card's edge.
  const double depth = std::clamp(m.depthContrast / kFullDepthContrast, 0.0, 1.0);
  const double score = depth * rounded * m.support * s->contrast * (0.6 + 0.4 * straightness) *
                       (1 - worstCosine * worstCosine) * agreement * (1 - m.continuation) *
                       s->visible * cut;
  s->score = std::clamp(score, 0.0, 1.0);
}

void MeasureShape(const FrameView& frame, const LocateSettings& settings, Scored* s) {
  const Point* c = s->measured.corners;
  const double first = 0.5 * (Distance(c[0], c[1]) + Distance(c[2], c[3]));
  const double second = 0.5 * (Distance(c[1], c[2]) + Distance(c[3], c[0]));
  s->longSide = std::max(first, second);
  s->shortSide = std::min(first, second);
  s->area = 0.5 * TwiceArea(c, 4);
  const double frameArea = static_cast<double>(frame.width) * frame.height;
  const double proportion = s->shortSide > 0 ? s->longSide / s->shortSide : 0;
  const Point frameCorners[4] = {
      {0, 0},
      {static_cast<double>(frame.width), 0},
      {static_cast<double>(frame.width), static_cast<double>(frame.height)},
      {0, static_cast<double>(frame.height)}};
  s->visible = s->measured.cut && s->area > 0 ? SharedArea(c, frameCorners) / s->area : 1.0;
  if (!IsConvexClockwise(c) || s->visible < kMinVisibleShare) {
    s->miss = LocateMiss::kNotFourSides;
  } else if (s->area < settings.minAreaShare * frameArea) {
    s->miss = LocateMiss::kTooSmall;
  } else if (s->area > settings.maxAreaShare * frameArea) {
    s->miss = LocateMiss::kTooLarge;
  } else if (proportion < settings.minProportion || proportion > settings.maxProportion) {
    s->miss = LocateMiss::kWrongProportion;
  } else {
    s->miss = LocateMiss::kNone;
  }
}

// True when two corners of `s` lie near corners of `card`, within kSameCornerShare of the
// shorter of their short sides: the same card outlined again, one or two sides elsewhere.
// Cards of a pile, each partly over the one before, share much of their area but no two
// corners.
bool SharesTwoCorners(const Scored& s, const LocatedCard& card) {
  const double reach = kSameCornerShare * std::min(s.shortSide, card.shortSide);
  int32_t near = 0;
  for (const Point& a : s.measured.corners) {
    bool close = false;
    for (const Point& b : card.corners) {
      close = close || Distance(a, b) <= reach;
    }
    near += close ? 1 : 0;
  }
  return near >= 2;
}

// True when `s` is partly covered and each of its sides that is (the hidden one of a row of
// three too) has its middle on `card`: a card of a pile under the one taken.
bool LiesUnder(const Scored& s, const LocatedCard& card) {
  if (!s.measured.covered) {
    return false;
  }
  for (int32_t k = 0; k < 4; ++k) {
    const Point middle = 0.5 * (s.measured.corners[k] + s.measured.corners[(k + 1) % 4]);
    if (s.measured.sideSupport[k] < kCoveredSupport && !IsInsideConvex(card.corners, middle)) {
      return false;
    }
  }
  return true;
}

// The card taken that `s` is seen again (most of it shared, with two corners, lying inside
// the other or not under it), or a print on, or -1. When the
// one card it shares with lies inside it and scored not much better, `*encloses` is set: a
// print reaching a card's edges outlines a smaller card inside it, often of cleaner sides.
int32_t TakenAs(const Scored& s, const LocatedCard* cards, int32_t count, bool* encloses) {
  int32_t found = -1;
  int32_t shares = 0;
  bool inside = false;
  for (int32_t i = 0; i < count; ++i) {
    Point taken[4];
    for (int32_t k = 0; k < 4; ++k) {
      taken[k] = cards[i].corners[k];
    }
    const double takenArea = 0.5 * TwiceArea(taken, 4);
    const double shared = SharedArea(s.measured.corners, taken);
    const double smaller = std::min(takenArea, s.area);
    if (shared > kSameCardShare * smaller &&
        (shared >= kEnclosedShare * smaller || SharesTwoCorners(s, cards[i]) ||
         !LiesUnder(s, cards[i]))) {
      found = found < 0 ? i : found;
      ++shares;
      inside = shared >= kEnclosedShare * takenArea && takenArea <= kEnclosedArea * s.area &&
               s.score >= kEnclosingScore * cards[i].score;
    }
  }
  *encloses = shares == 1 && inside;
  return found;
}

LocatedCard CardOf(const Scored& s) {
  LocatedCard card{};
  for (int32_t k = 0; k < 4; ++k) {
    card.corners[k] = s.measured.corners[k];
  }
  OrderCorners(card.corners);
  card.score = s.score;
  card.longSide = s.longSide;
  card.shortSide = s.shortSide;
  card.cut = s.measured.cut;
  card.covered = s.measured.covered;
  return card;
}

void WriteDumps(const DumpTarget& dumps, LocateMemory* m, int32_t threshold,
                const LocateFigures& f) {
  const ReducedPicture& p = m->picture;
  WriteDump(dumps, "locate_reduced.bmp", p.cells, p.width, p.height);
  uint8_t* plane = m->segmentWork.gradient;
  const size_t cells = static_cast<size_t>(p.width) * p.height;
  for (size_t i = 0; i < cells; ++i) {
    plane[i] = (plane[i] & kGradientBits) >= threshold ? 255 : 0;
  }
  for (int32_t i = 0; i < f.cardCount; ++i) {
    for (int32_t k = 0; k < 4; ++k) {
      const Point a = (1.0 / p.scale) * f.cards[i].corners[k];
      const Point b = (1.0 / p.scale) * f.cards[i].corners[(k + 1) % 4];
      const auto steps = static_cast<int32_t>(2 * Distance(a, b)) + 1;
      for (int32_t t = 0; t <= steps; ++t) {
        const Point q = a + (static_cast<double>(t) / steps) * (b - a);
        const auto column = static_cast<int32_t>(std::floor(q.x));
        const auto row = static_cast<int32_t>(std::floor(q.y));
        if (row >= 0 && column >= 0 && row < p.height && column < p.width) {
          plane[static_cast<size_t>(row) * p.width + column] = 128;
        }
      }
    }
  }
  WriteDump(dumps, "locate_edges.bmp", plane, p.width, p.height);
}

void Conclude(const Scored* scored, int32_t scoredCount, const RejectedShape& rejected,
              LocateFigures* f) {
  if (f->cardCount > 0) {
    f->miss = LocateMiss::kNone;
    return;
  }
  const Scored* best = nullptr;
  const Scored* bestShape = nullptr;
  for (int32_t i = 0; i < scoredCount; ++i) {
    if (scored[i].miss == LocateMiss::kNone) {
      best = best == nullptr || scored[i].score > best->score ? &scored[i] : best;
    } else if (scored[i].miss != LocateMiss::kNotFourSides) {
      bestShape =
          bestShape == nullptr || scored[i].score > bestShape->score ? &scored[i] : bestShape;
    }
  }
  if (best != nullptr) {
    // No card was taken, so the best of a card's shape scored under min_score.
    f->miss = best->contrast < 0.5 ? LocateMiss::kLowContrast : LocateMiss::kLowScore;
  } else if (bestShape != nullptr) {
    f->miss = bestShape->miss;
  } else if (rejected.miss != LocateMiss::kNone) {
    f->miss = rejected.miss;
  } else {
    f->miss = LocateMiss::kNotFourSides;
  }
}

}  // namespace

void LocateCards(const FrameView& frame, const LocateSettings& settings, const DumpTarget& dumps,
                 LocateFigures* figures) {
  LocateFigures& f = *figures;
  f = LocateFigures{};
  LocateMemory m{};
  f.scale = ReductionScale(frame.width, frame.height);
  if (!ObtainMemory(frame, &m)) {
    f.memoryRefused = true;
    return;
  }
  const LocateKernels kernels = ChosenKernels();
  ReduceFrame(frame, kernels.reduceCellRow, &m.picture, m.rowSums);
  const int32_t threshold = MeasureGradients(m.picture, m.segmentWork);
  const int32_t segmentCount = AddMixedSides(
      m.segments, FindSegments(m.picture, m.segmentWork, threshold, m.segments, kMaxSegments),
      kMaxSegments + kMaxMixedSides);

  // Outlines are sought a little beyond the limits: the fit on the frame moves the corners.
  const double cellArea = static_cast<double>(m.picture.width) * m.picture.height;
  const OutlineLimits limits{0.7 * settings.minAreaShare * cellArea,
                             1.3 * settings.maxAreaShare * cellArea, 0.9 * settings.minProportion,
                             1.1 * settings.maxProportion};
  RejectedShape rejected{0, LocateMiss::kNone};
  const int32_t outlineCount =
      FindOutlines(m.segments, segmentCount, m.picture, m.segmentWork.gradient, threshold, limits,
                   m.corners, m.outlines, kMaxCandidates, &rejected);
  f.candidates = static_cast<size_t>(outlineCount);
  // Best ranked first; a total order (then by the corners), so any sort gives one list.
  std::sort(m.outlines, m.outlines + outlineCount, [](const Outline& a, const Outline& b) {
    if (a.rank != b.rank) {
      return a.rank > b.rank;
    }
    for (int32_t k = 0; k < 4; ++k) {
      if (a.corners[k].x != b.corners[k].x) {
        return a.corners[k].x < b.corners[k].x;
      }
      if (a.corners[k].y != b.corners[k].y) {
        return a.corners[k].y < b.corners[k].y;
      }
    }
    return std::lexicographical_compare(a.polarity, a.polarity + 4, b.polarity, b.polarity + 4);
  });

  const double noise = FrameNoise(frame);
  const FrameView reduced = PackedFrame(m.picture.cells, m.picture.width, m.picture.height);
  Scored scored[kMeasuredCandidates];
  const int32_t scoredCount = std::min(outlineCount, kMeasuredCandidates);
  for (int32_t i = 0; i < scoredCount; ++i) {
    Scored& s = scored[i];
    SeekHiddenSide(&m.outlines[i], m.picture, m.segmentWork.gradient, limits);
    MeasureOutline(frame, reduced, kernels.fillProfile, m.outlines[i], f.scale, &s.measured);
    MeasureShape(frame, settings, &s);
    ScoreOutline(m.outlines[i], noise, f.scale, &s);
    if (s.miss == LocateMiss::kNone) {
      f.bestScore = std::max(f.bestScore, s.score);
    }
  }
  // Cards best first; among equal scores the earlier outline.
  int32_t order[kMeasuredCandidates] = {};
  for (int32_t i = 0; i < scoredCount; ++i) {
    order[i] = i;
  }
  std::sort(order, order + scoredCount, [&scored](int32_t a, int32_t b) {
    return scored[a].score != scored[b].score ? scored[a].score > scored[b].score : a < b;
  });
  for (int32_t i = 0; i < scoredCount; ++i) {
    const Scored& s = scored[order[i]];
    if (s.miss != LocateMiss::kNone || s.score < settings.minScore) {
      continue;
    }
    bool encloses = false;
    const int32_t taken = TakenAs(s, f.cards, f.cardCount, &encloses);
    if (taken < 0 && f.cardCount < kMaxCards) {
      f.cards[f.cardCount++] = CardOf(s);
    } else if (taken >= 0 && encloses) {
      f.cards[taken] = CardOf(s);
    }
  }
  // Best score first again, among equal scores the earlier taken.
  std::stable_sort(f.cards, f.cards + f.cardCount,
                   [](const LocatedCard& a, const LocatedCard& b) { return a.score > b.score; });
  // An enclosing outline that took a print patch's place scored less than the patch did: the
  // best candidate is then the card it became.
  if (f.cardCount > 0) {
    f.bestScore = f.cards[0].score;
  }
  Conclude(scored, scoredCount, rejected, &f);
  if (dumps.mode != DumpMode::kNone) {
    DumpFolder folder{};
    WriteDumps(ForOneCall(dumps, &folder), &m, threshold, f);
    CloseDumpFolder(&folder);
  }
  HeapRelease(m.block, m.bytes);
}

}  // namespace bizcard
