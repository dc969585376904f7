// fit_sides.cpp -- profiles across the sides, the steepest step, robust line fits
#include "fit_sides.h"

#include <algorithm>
#include <cmath>

#include "locate_tuning.h"
#include "plane_geometry.h"
#include "profile_samples.h"

namespace bizcard {
namespace {

// Profiles hold at most this many samples; wider searches sample more sparsely.
constexpr int32_t kMaxProfile = 97;

struct Place {
  Point at;     // where the edge was found
  double step;  // how much brighter inside than outside (or either way on a hidden side)
};

struct SideSearch {
  double radius;   // pixels searched on either side of the line
  double spacing;  // pixels between samples
  int32_t samples;
  double reach;   // pixels between the two samples a step is taken over, half of it
  double across;  // pixels between the two profiles averaged along the side, half of it
};

SideSearch SearchFor(int32_t scale) {
  SideSearch s{};
  s.radius = kSearchCells * scale + kSearchSlackPixels;
  s.spacing = std::max(1.0, 2 * s.radius / (kMaxProfile - 1));
  s.samples = std::min(kMaxProfile, 2 * static_cast<int32_t>(s.radius / s.spacing) + 1);
  s.reach = std::max(2.0, 0.5 * scale);
  s.across = std::max(1.0, 0.5 * scale);
  return s;
}

// The mean of profile[from .. to], both inside the profile's `count` samples once clipped.
double MeanOf(const double* profile, int32_t from, int32_t to, int32_t count) {
  from = std::clamp(from, 0, count - 1);
  to = std::clamp(to, 0, count - 1);
  double sum = 0;
  for (int32_t i = from; i <= to; ++i) {
    sum += profile[i];
  }
  return sum / (to - from + 1);
}

// The edge across the side at `base`; false when the profile leaves the frame.
bool FindStep(const FrameView& f, FillProfile fill, const SideSearch& s, Point base, Point along,
              Point inward, int32_t polarity, Place* place) {
  // Every search spans at least three samples (its radius reaches beyond the slack's two
  // pixels); the guard tells the compiler so.
  if (s.samples < 3) {
    return false;
  }
  const int32_t half = s.samples / 2;
  const ProfileLine line{base, inward, s.across * along, -s.spacing * half, s.spacing, s.samples};
  // Each coordinate of the samples moves one way with i (every operation rounds monotonically),
  // so the profile lies inside the frame when the samples at its two ends do.
  const Point ends[2] = {ProfileCentre(line, 0), ProfileCentre(line, s.samples - 1)};
  for (const Point end : ends) {
    if (!IsSampleInside(f, end - line.shift) || !IsSampleInside(f, end + line.shift)) {
      return false;
    }
  }
  double profile[kMaxProfile];
  fill(f, line, profile);
  const auto signedRiseAt = [&](int32_t i) {
    const double rise = profile[i + 1] - profile[i - 1];
    return polarity == 0 ? std::fabs(rise) : polarity * rise;
  };
  int32_t best = 1;
  double bestRise = signedRiseAt(1);
  for (int32_t i = 2; i + 1 < s.samples; ++i) {
    const double signedRise = signedRiseAt(i);
    if (signedRise > bestRise) {
      best = i;
      bestRise = signedRise;
    }
  }
  const int32_t sign = polarity != 0 ? polarity : (profile[best + 1] >= profile[best - 1] ? 1 : -1);
  double offset = 0;
  if (best >= 2 && best + 2 < s.samples) {
    const double before = sign * (profile[best] - profile[best - 2]);
    const double at = sign * (profile[best + 1] - profile[best - 1]);
    const double after = sign * (profile[best + 2] - profile[best]);
    const double curve = before - 2 * at + after;
    if (curve < 0) {
      offset = std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
    }
  }
  // The step between the levels on either side, each a stretch clear of the edge itself, so
  // that a thin line (two close edges of opposite sense) steps by nothing.
  const int32_t reach = std::max(1, static_cast<int32_t>(std::lround(s.reach / s.spacing)));
  place->at = base + (line.first + (best + offset) * s.spacing) * inward;
  place->step = 0.5 * sign *
                (MeanOf(profile, best + reach, best + 2 * reach, s.samples) -
                 MeanOf(profile, best - 2 * reach, best - reach, s.samples));
  return true;
}

double Median(double* values, int32_t count) {
  std::sort(values, values + count);
  return count == 0 ? 0.0 : values[count / 2];
}

// The total-least-squares line through the kept places; false with fewer than three.
bool FitLine(const Place* places, const bool* kept, int32_t count, Point direction, Line* line) {
  double n = 0;
  double sx = 0;
  double sy = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (kept[i]) {
      n += 1;
      sx += places[i].at.x;
      sy += places[i].at.y;
    }
  }
  if (n < 3) {
    return false;
  }
  const Point centre{sx / n, sy / n};
  double xx = 0;
  double xy = 0;
  double yy = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (kept[i]) {
      const Point d = places[i].at - centre;
      xx += d.x * d.x;
      xy += d.x * d.y;
      yy += d.y * d.y;
    }
  }
  const double half = 0.5 * (xx - yy);
  const double major = 0.5 * (xx + yy) + std::sqrt(half * half + xy * xy);
  Point along = std::fabs(xx) >= std::fabs(yy) ? Point{major - yy, xy} : Point{xy, major - xx};
  const double norm = Length(along);
  if (norm <= 0) {
    return false;
  }
  along = (1.0 / norm) * along;
  if (Dot(along, direction) < 0) {
    along = -1.0 * along;
  }
  *line = Line{centre, along};
  return true;
}

struct SideFit {
  Line line;
  int32_t inside;  // places whose profile lay inside the frame
  int32_t found;   // places that found the edge and lie on the line
  int32_t seen;    // those and the places whose step the other way lies on it
  double steps[kSidePlaces];
  Point at[kSidePlaces];  // where the found places lie
  double squares;         // sum of the found places' squared distances from the line
  double median;          // the median step of the places inside the frame
};

void FitSide(const FrameView& f, FillProfile fill, const SideSearch& s, Point a, Point b,
             int32_t polarity, double outlier, SideFit* fit) {
  const Point along = (1.0 / std::max(1e-9, Distance(a, b))) * (b - a);
  const Point inward = NormalOf(along);
  fit->line = Line{a, along};
  fit->inside = fit->found = fit->seen = 0;
  fit->squares = 0;
  Place places[kSidePlaces];
  Point placeBases[kSidePlaces];
  for (int32_t m = 0; m < kSidePlaces; ++m) {
    const double t = 0.08 + 0.84 * (m + 0.5) / kSidePlaces;
    placeBases[fit->inside] = a + t * (b - a);
    if (FindStep(f, fill, s, placeBases[fit->inside], along, inward, polarity,
                 &places[fit->inside])) {
      ++fit->inside;
    }
  }
  double steps[kSidePlaces];
  for (int32_t i = 0; i < fit->inside; ++i) {
    steps[i] = places[i].step;
  }
  const double median = Median(steps, fit->inside);
  fit->median = median;
  bool kept[kSidePlaces];
  for (int32_t i = 0; i < fit->inside; ++i) {
    kept[i] = places[i].step >= kWeakStepShare * median && places[i].step >= 0.5 * kMinStepLevels;
  }
  for (int32_t round = 0; round < 3; ++round) {
    Line line{};
    if (!FitLine(places, kept, fit->inside, along, &line)) {
      break;
    }
    fit->line = line;
    for (int32_t i = 0; i < fit->inside; ++i) {
      kept[i] = kept[i] && std::fabs(SignedDistance(line, places[i].at)) <= outlier;
    }
  }
  for (int32_t i = 0; i < fit->inside; ++i) {
    if (kept[i]) {
      const double d = SignedDistance(fit->line, places[i].at);
      fit->squares += d * d;
      fit->at[fit->found] = places[i].at;
      fit->steps[fit->found++] = places[i].step;
    }
  }
  // A card's print can reach its edge and be darker there than the desk in one place and
  // brighter in the next: a place that missed its step the expected way is looked at again
  // for a step either way, and counts as seen when that lies on the fitted line and is as
  // strong as the side's found steps.
  fit->seen = fit->found;
  if (polarity == 0 || fit->found < 3) {
    return;
  }
  for (int32_t i = 0; i < fit->inside; ++i) {
    Place again{};
    if (!kept[i] && FindStep(f, fill, s, placeBases[i], along, inward, 0, &again) &&
        std::fabs(again.step) >= std::max(kMinStepLevels, kWeakStepShare * median) &&
        std::fabs(SignedDistance(fit->line, again.at)) <= outlier) {
      ++fit->seen;
    }
  }
}

// The share of the places just beyond the outline's corners, along its sides' lines, where
// the side's edge goes on as strongly as along the side: a card's sides end at its corners,
// the lines of a grid or of a sheet's text run through them.
double ContinuationShare(const FrameView& f, FillProfile fill, const SideSearch& s,
                         const SideFit* fits, const Point* corners, const int8_t* polarity,
                         double outlier) {
  int32_t tried = 0;
  int32_t going = 0;
  for (int32_t k = 0; k < 4; ++k) {
    const Point start = corners[k];
    const Point end = corners[(k + 1) % 4];
    const double length = Distance(start, end);
    if (length <= 0 || polarity[k] == 0) {
      continue;
    }
    const Point along = (1.0 / length) * (end - start);
    const double least = std::max(kMinStepLevels, kWeakStepShare * fits[k].median);
    for (int32_t m = 0; m < 2 * kBeyondPlaces; ++m) {
      // Before the side's start and after its end, a twentieth to a quarter of its length.
      const double t =
          kBeyondNear + (kBeyondFar - kBeyondNear) * (m % kBeyondPlaces) / (kBeyondPlaces - 1);
      const Point base =
          m < kBeyondPlaces ? start - (t * length) * along : end + (t * length) * along;
      Place place{};
      if (!FindStep(f, fill, s, base, along, NormalOf(along), polarity[k], &place)) {
        continue;
      }
      ++tried;
      const bool onLine = std::fabs(SignedDistance(fits[k].line, place.at)) <= outlier;
      going += onLine && place.step >= least ? 1 : 0;
    }
  }
  return tried == 0 ? 0.0 : static_cast<double>(going) / tried;
}

// How far in from its corners, along each corner's bisector, the outline's edge steps most
// steeply, over the shorter side: near 0 for a card's square or slightly rounded corners, a
// good part of the radius for a phone's (the inset is 0.41 of the radius). The median of
// the corners whose two sides agree on the sense of the step and whose profile lies inside
// the frame, so that one corner under a finger does not decide.
double CornerRounding(const FrameView& f, FillProfile fill, const Point* corners,
                      const int8_t* polarity) {
  const double first = 0.5 * (Distance(corners[0], corners[1]) + Distance(corners[2], corners[3]));
  const double second = 0.5 * (Distance(corners[1], corners[2]) + Distance(corners[3], corners[0]));
  const double shorter = std::min(first, second);
  if (!(shorter > 0)) {
    return 0;
  }
  SideSearch s{};
  s.radius = std::max(3.0, kRoundingReach * shorter);
  s.spacing = std::max(0.5, 2 * s.radius / (kMaxProfile - 1));
  s.samples = std::min(kMaxProfile, 2 * static_cast<int32_t>(s.radius / s.spacing) + 1);
  s.reach = std::max(1.0, 0.1 * s.radius);
  s.across = 0.5;
  double insets[4];
  int32_t count = 0;
  for (int32_t k = 0; k < 4; ++k) {
    const int8_t sense = polarity[k];
    if (sense == 0 || polarity[(k + 3) % 4] != sense) {
      continue;
    }
    const Point toNext = corners[(k + 1) % 4] - corners[k];
    const Point toPrevious = corners[(k + 3) % 4] - corners[k];
    const Point sum = (1.0 / std::max(1e-9, Length(toNext))) * toNext +
                      (1.0 / std::max(1e-9, Length(toPrevious))) * toPrevious;
    const double norm = Length(sum);
    if (!(norm > 0)) {
      continue;
    }
    const Point bisector = (1.0 / norm) * sum;
    Place place{};
    if (FindStep(f, fill, s, corners[k], NormalOf(bisector), bisector, sense, &place) &&
        place.step > 0) {
      insets[count++] = Dot(place.at - corners[k], bisector);
    }
  }
  if (count == 0) {
    return 0;
  }
  // At most four: an insertion sort (std::sort's unrolled paths confuse the bounds warnings).
  for (int32_t i = 1; i < count; ++i) {
    for (int32_t j = i; j > 0 && insets[j] < insets[j - 1]; --j) {
      std::swap(insets[j], insets[j - 1]);
    }
  }
  const double median =
      count % 2 == 1 ? insets[count / 2] : 0.5 * (insets[count / 2 - 1] + insets[count / 2]);
  return median / shorter;
}

// The frame's brightness at `p`, false where its four nearest pixel centres are not all in
// the frame.
bool SampleInside(const FrameView& f, Point p, double* value) {
  if (!IsSampleInside(f, p)) {
    return false;
  }
  *value = SampleAt(f, p);
  return true;
}

// How much of each seen side's step still holds between the levels a little way in from it
// and a little way out (kDepthNear to kDepthFar of the shorter side), over the side's step:
// near 1 for a card's edge, which parts two surfaces, near 0 for a line (a grid's, a row of
// print's) whose two edges come back to the same ground. At each place that found the edge
// (a cover over part of the side does not count) the best of the depths, since a card's
// print may begin close to its edge; the median of the places, so that a print or a shadow
// at a few of them does not decide.
void DepthContrast(const FrameView& f, const SideFit* fits, const Point* corners,
                   const int8_t* polarity, MeasuredOutline* measured) {
  const double first = 0.5 * (Distance(corners[0], corners[1]) + Distance(corners[2], corners[3]));
  const double second = 0.5 * (Distance(corners[1], corners[2]) + Distance(corners[3], corners[0]));
  const double shorter = std::min(first, second);
  measured->depthContrast = 1;
  for (int32_t k = 0; k < 4; ++k) {
    const SideFit& fit = fits[k];
    if (polarity[k] == 0 || !(shorter > 0)) {
      continue;
    }
    const Point inward = NormalOf(fit.line.along);
    double differences[kSidePlaces];
    int32_t count = 0;
    for (int32_t m = 0; m < fit.found; ++m) {
      double most = 0;
      bool seen = true;
      for (int32_t d = 0; d < kDepthSteps && seen; ++d) {
        const double depth =
            shorter * (kDepthNear + (kDepthFar - kDepthNear) * d / (kDepthSteps - 1));
        double in = 0;
        double out = 0;
        seen = SampleInside(f, fit.at[m] + depth * inward, &in) &&
               SampleInside(f, fit.at[m] - depth * inward, &out);
        most = d == 0 ? polarity[k] * (in - out) : std::max(most, polarity[k] * (in - out));
      }
      if (seen) {
        differences[count++] = most;
      }
    }
    if (count < 3) {
      continue;
    }
    const double median = Median(differences, count);
    const double step = std::max(fit.median, kMinStepLevels);
    measured->depthContrast = std::min(measured->depthContrast, std::max(0.0, median / step));
  }
}

bool IsInsideFrame(const FrameView& f, Point p) {
  constexpr double kTolerance = 0.5;
  return p.x >= -kTolerance && p.y >= -kTolerance && p.x <= f.width + kTolerance &&
         p.y <= f.height + kTolerance;
}

}  // namespace

namespace {

void MeasureWith(const FrameView& frame, FillProfile fill, const Outline& outline, int32_t scale,
                 const SideSearch& search, double outlier, MeasuredOutline* measured) {
  SideFit fits[4];
  for (int32_t k = 0; k < 4; ++k) {
    const Point a = static_cast<double>(scale) * outline.corners[k];
    const Point b = static_cast<double>(scale) * outline.corners[(k + 1) % 4];
    FitSide(frame, fill, search, a, b, outline.polarity[k], outlier, &fits[k]);
  }
  double steps[4 * kSidePlaces];
  int32_t stepCount = 0;
  int32_t inside = 0;
  int32_t found = 0;
  int32_t fitted = 0;
  double squares = 0;
  measured->cut = false;
  measured->covered = false;
  for (int32_t k = 0; k < 4; ++k) {
    const SideFit& fit = fits[k];
    inside += fit.inside;
    found += fit.seen;
    fitted += fit.found;
    squares += fit.squares;
    for (int32_t i = 0; i < fit.found; ++i) {
      steps[stepCount++] = fit.steps[i];
    }
    measured->sideSupport[k] = fit.inside == 0 ? 0.0 : static_cast<double>(fit.seen) / fit.inside;
    if (2 * fit.inside < kSidePlaces) {
      measured->cut = true;
    } else if (measured->sideSupport[k] < kCoveredSupport) {
      measured->covered = true;
    }
    Point corner{};
    const SideFit& before = fits[(k + 3) % 4];
    measured->corners[k] = Intersect(before.line, fit.line, &corner)
                               ? corner
                               : static_cast<double>(scale) * outline.corners[k];
  }
  for (int32_t k = 0; k < 4; ++k) {
    measured->cut = measured->cut || !IsInsideFrame(frame, measured->corners[k]);
  }
  measured->continuation =
      ContinuationShare(frame, fill, search, fits, measured->corners, outline.polarity, outlier);
  measured->rounding = CornerRounding(frame, fill, measured->corners, outline.polarity);
  DepthContrast(frame, fits, measured->corners, outline.polarity, measured);
  measured->support = inside == 0 ? 0.0 : static_cast<double>(found) / inside;
  measured->step = Median(steps, stepCount);
  measured->residual = fitted == 0 ? 0.0 : std::sqrt(squares / fitted);
}

}  // namespace

void MeasureOutline(const FrameView& frame, const FrameView& reduced, FillProfile fill,
                    const Outline& outline, int32_t scale, MeasuredOutline* measured) {
  MeasureWith(frame, fill, outline, scale, SearchFor(scale), std::max(kOutlierPixels, 0.3 * scale),
              measured);
  if (measured->support >= kCoveredSupport || outline.coarseSupport < kBlurredCoarseSupport ||
      scale < 2) {
    return;
  }
  // A blurred edge (defocus, motion) steps over more pixels than the search spans, and its
  // steepest place wanders with the noise; in the reduced picture it is narrower and the noise
  // averaged away. Where edge cells ran along the sides there, they are measured there again,
  // and the measure that found more of them is kept.
  MeasuredOutline coarse{};
  MeasureWith(reduced, fill, outline, 1, SearchFor(1), kOutlierPixels, &coarse);
  if (coarse.support > measured->support) {
    *measured = coarse;
    for (Point& corner : measured->corners) {
      corner = static_cast<double>(scale) * corner;
    }
    measured->residual *= scale;
    // The reduced picture leaves out up to scale - 1 rows and columns: a corner there is cut.
    for (const Point& corner : measured->corners) {
      measured->cut = measured->cut || !IsInsideFrame(frame, corner);
    }
  }
}

}  // namespace bizcard
