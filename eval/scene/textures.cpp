// textures.cpp -- value noise and the eight desks
#include "scene/textures.h"

#include <algorithm>
#include <cmath>

#include "scene/random.h"

namespace bizcard_eval {
namespace {

double Smooth(double t) {
  return t * t * (3.0 - 2.0 * t);
}

double Frac(double x) {
  return x - std::floor(x);
}

// 1 at whole numbers, 0 half way: a soft periodic profile without a sine.
double Triangle(double x) {
  return std::fabs(Frac(x) - 0.5) * 2.0;
}

double PlainDesk(uint64_t seed, double tone, Point p, double mmpp) {
  return tone + 0.06 * (Fractal(seed, p.x / 90, p.y / 90, 2, 90 / mmpp) - 0.5) +
         0.03 * DetailWeight(1.0, mmpp) * (ValueNoise(seed + 1, p.x, p.y) - 0.5);
}

double WoodDesk(uint64_t seed, double tone, Point p, double mmpp) {
  // Boards along x with dark seams; in each, growth rings nearly parallel to the board,
  // slowly wandering, and fine fibre streaks along the grain.
  const double board_mm = 90 + 80 * LatticeValue(seed, 0, 0);
  const double board = std::floor(p.y / board_mm);
  const auto board_index = static_cast<int64_t>(board);
  const double u = p.x + 600 * LatticeValue(seed, board_index, 1);
  const double v = p.y;
  const double ring_mm = 2.5 + 3.5 * LatticeValue(seed, board_index, 2);
  const double wander = 2.4 * (Fractal(seed + 2, u / 260, v / 70, 3, 70 / mmpp) - 0.5);
  const double t = v / ring_mm + wander + 0.15 * ValueNoise(seed + 4, u / 40, v / 8);
  // Late wood: the ring darkens towards its end and starts light again.
  const double late = std::clamp((Frac(t) - 0.6) / 0.4, 0.0, 1.0);
  const double ring_dark = late * late * DetailWeight(ring_mm, mmpp);
  const double fibres = DetailWeight(0.5, mmpp) * (ValueNoise(seed + 3, u / 18, v / 0.25) - 0.5);
  const double board_tone = 0.1 * (LatticeValue(seed, board_index, 3) - 0.5);
  const double figure = 0.05 * (Fractal(seed + 5, u / 120, v / 30, 2, 30 / mmpp) - 0.5);
  double grey = tone + board_tone + figure - 0.1 * ring_dark + 0.07 * fibres;
  const double seam_distance = p.y - board * board_mm;  // from the board's upper edge
  grey -= 0.3 * LineCoverage(seam_distance, 0.6, mmpp) * grey;
  return grey;
}

double LaminateDesk(uint64_t seed, double tone, Point p, double mmpp) {
  // Speckles: a dot in some cells of a 0.8 mm lattice, darker or lighter than the ground.
  constexpr double kCell = 0.8;
  const double cx = std::floor(p.x / kCell);
  const double cy = std::floor(p.y / kCell);
  const auto ix = static_cast<int64_t>(cx);
  const auto iy = static_cast<int64_t>(cy);
  const double pick = LatticeValue(seed, ix, iy);
  double speckle = 0;
  if (pick < 0.12 || pick > 0.9) {
    const Point centre{(cx + 0.2 + 0.6 * LatticeValue(seed + 1, ix, iy)) * kCell,
                       (cy + 0.2 + 0.6 * LatticeValue(seed + 2, ix, iy)) * kCell};
    const double radius = 0.12 + 0.15 * LatticeValue(seed + 3, ix, iy);
    const double cover = EdgeCoverage(Length(p - centre) - radius, mmpp);
    speckle = (pick < 0.12 ? -0.22 : 0.12) * cover;
  }
  // Below two pixels a speckle is a share of its pixel; the ground keeps their mean.
  const double weight = DetailWeight(kCell, mmpp);
  return tone + weight * speckle - (1 - weight) * 0.01 +
         0.04 * (Fractal(seed + 4, p.x / 60, p.y / 60, 2, 60 / mmpp) - 0.5);
}

double CuttingMatDesk(uint64_t seed, double tone, Point p, double mmpp) {
  // A grid of light lines: every 10 mm thin, every 50 mm thicker, over a dark ground.
  const double fine_x = std::fabs(Frac(p.x / 10 + 0.5) - 0.5) * 10;
  const double fine_y = std::fabs(Frac(p.y / 10 + 0.5) - 0.5) * 10;
  const double bold_x = std::fabs(Frac(p.x / 50 + 0.5) - 0.5) * 50;
  const double bold_y = std::fabs(Frac(p.y / 50 + 0.5) - 0.5) * 50;
  double line = std::max(LineCoverage(fine_x, 0.3, mmpp), LineCoverage(fine_y, 0.3, mmpp));
  line = std::max(line, 1.6 * LineCoverage(bold_x, 0.6, mmpp));
  line = std::max(line, 1.6 * LineCoverage(bold_y, 0.6, mmpp));
  const double ground = tone + 0.03 * (Fractal(seed, p.x / 70, p.y / 70, 2, 70 / mmpp) - 0.5);
  return ground + (0.15 + 0.1 * LatticeValue(seed, 0, 0)) * line;
}

double MarbleDesk(uint64_t seed, double tone, Point p, double mmpp) {
  // Veins: level lines of a slope bent by turbulence, so that they run long across the slab
  // and wander; a fainter second set, and clouding between them.
  const double turbulence = Fractal(seed, p.x / 60, p.y / 60, 5, 60 / mmpp);
  const double t = (p.x * 0.8 + p.y * 0.35) / 70 + 1.4 * turbulence;
  double vein = 1.0 - Triangle(t);  // 1 at the vein's middle
  vein *= vein;
  vein *= vein;
  vein *= vein;
  vein *= vein;
  const double t2 =
      (p.y * 0.9 - p.x * 0.3) / 45 + 1.1 * Fractal(seed + 3, p.x / 35, p.y / 35, 4, 35 / mmpp);
  double faint = 1.0 - Triangle(t2);
  faint *= faint;
  faint *= faint;
  faint *= faint;
  const double cloud = Fractal(seed + 1, p.x / 25, p.y / 25, 3, 25 / mmpp) - 0.5;
  return tone + 0.08 * cloud - (0.3 * vein + 0.1 * faint) * DetailWeight(4.0, mmpp);
}

double PaperDesk(uint64_t seed, double tone, Point p, double mmpp) {
  return tone + 0.02 * (Fractal(seed, p.x / 120, p.y / 120, 2, 120 / mmpp) - 0.5) +
         0.015 * DetailWeight(0.4, mmpp) * (ValueNoise(seed + 1, p.x / 0.4, p.y / 0.4) - 0.5);
}

double FabricDesk(uint64_t seed, double tone, Point p, double mmpp) {
  // Plain weave: threads of `pitch` under and over in a checkerboard.
  const double pitch = 0.9 + 0.6 * LatticeValue(seed, 0, 0);
  const double u = p.x / pitch;
  const double v = p.y / pitch;
  const auto cell = static_cast<int64_t>(std::floor(u)) + static_cast<int64_t>(std::floor(v));
  const double across = (cell & 1) != 0 ? Triangle(v + 0.5) : Triangle(u + 0.5);
  const double weave = DetailWeight(pitch, mmpp) * (1.0 - across * across - 0.5);
  const double slub = 0.05 * (ValueNoise(seed + 1, p.x / 30, p.y / 2) - 0.5);
  return tone + 0.12 * weave + slub +
         0.05 * (Fractal(seed + 2, p.x / 80, p.y / 80, 2, 80 / mmpp) - 0.5);
}

double CorkDesk(uint64_t seed, double tone, Point p, double mmpp) {
  const double grains = Fractal(seed, p.x / 1.6, p.y / 1.6, 3, 1.6 / mmpp) - 0.5;
  const double pits = ValueNoise(seed + 1, p.x / 0.9, p.y / 0.9);
  const double pit = pits > 0.8 ? (pits - 0.8) * 5 : 0;
  return tone + 0.25 * grains - 0.25 * pit * DetailWeight(0.9, mmpp) +
         0.05 * (Fractal(seed + 2, p.x / 60, p.y / 60, 2, 60 / mmpp) - 0.5);
}

}  // namespace

double ValueNoise(uint64_t seed, double x, double y) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const auto ix = static_cast<int64_t>(fx);
  const auto iy = static_cast<int64_t>(fy);
  const double tx = Smooth(x - fx);
  const double ty = Smooth(y - fy);
  const double a = LatticeValue(seed, ix, iy);
  const double b = LatticeValue(seed, ix + 1, iy);
  const double c = LatticeValue(seed, ix, iy + 1);
  const double d = LatticeValue(seed, ix + 1, iy + 1);
  const double top = a + (b - a) * tx;
  const double bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

double Fractal(uint64_t seed, double x, double y, int octaves, double first_period_px) {
  double sum = 0;
  double weight = 0.5;
  double frequency = 1;
  double period_px = first_period_px;
  double faded = 0;
  for (int octave = 0; octave < octaves; ++octave) {
    double fade = std::clamp((period_px - 1.5) / 1.5, 0.0, 1.0);
    sum += weight *
           (fade * ValueNoise(seed + static_cast<uint64_t>(octave), x * frequency, y * frequency) +
            (1 - fade) * 0.5);
    faded += weight;
    weight *= 0.5;
    frequency *= 2;
    period_px *= 0.5;
  }
  return sum / faded;
}

double DetailWeight(double period_mm, double mm_per_px) {
  return std::clamp((period_mm / mm_per_px - 1.5) / 1.5, 0.0, 1.0);
}

double LineCoverage(double distance_mm, double width_mm, double mm_per_px) {
  // A line thinner than a pixel covers its share of the pixel, a wide one the whole.
  const double half = 0.5 * std::max(width_mm, mm_per_px);
  const double strength = std::min(1.0, width_mm / mm_per_px);
  return strength * EdgeCoverage(std::fabs(distance_mm) - half, mm_per_px);
}

double EdgeCoverage(double distance_mm, double mm_per_px) {
  return std::clamp(0.5 - distance_mm / mm_per_px, 0.0, 1.0);
}

double DeskGrey(Desk desk, uint64_t seed, double tone, Point mm, double mm_per_px) {
  switch (desk) {
    case Desk::kPlain:
      return PlainDesk(seed, tone, mm, mm_per_px);
    case Desk::kWood:
      return WoodDesk(seed, tone, mm, mm_per_px);
    case Desk::kLaminate:
      return LaminateDesk(seed, tone, mm, mm_per_px);
    case Desk::kCuttingMat:
      return CuttingMatDesk(seed, tone, mm, mm_per_px);
    case Desk::kMarble:
      return MarbleDesk(seed, tone, mm, mm_per_px);
    case Desk::kPaper:
      return PaperDesk(seed, tone, mm, mm_per_px);
    case Desk::kFabric:
      return FabricDesk(seed, tone, mm, mm_per_px);
    case Desk::kCork:
      return CorkDesk(seed, tone, mm, mm_per_px);
  }
  return tone;
}

}  // namespace bizcard_eval
