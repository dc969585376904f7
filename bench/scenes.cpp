// scenes.cpp -- MakeScenePair
#include "scenes.h"

#include <cmath>
#include <cstddef>

namespace bizcard_bench {
namespace {

struct Card {
  double centreX;
  double centreY;
  double halfWidth;
  double halfHeight;
  double cosA;
  double sinA;
};

uint32_t NextRandom(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// Light wood with a wavy grain along the rows and a slow fall of light across the desk.
double DeskAt(double x, double y, double width, double height) {
  const double grain =
      std::sin(x * 0.021 + 2.5 * std::sin(y * 0.0063)) + 0.5 * std::sin(x * 0.113 + y * 0.004);
  const double light = 20.0 * (x / width) - 12.0 * (y / height);
  return 118.0 + 16.0 * grain + light;
}

// The card's own grey at (x, y), or a negative value when (x, y) is not on the card.
double CardAt(const Card& card, double x, double y) {
  const double dx = x - card.centreX;
  const double dy = y - card.centreY;
  const double u = dx * card.cosA + dy * card.sinA;  // along the card's long side
  const double v = -dx * card.sinA + dy * card.cosA;
  if (std::fabs(u) > card.halfWidth || std::fabs(v) > card.halfHeight) {
    return -1.0;
  }
  // A name line, then three thinner lines of print, on the left two thirds of the card.
  const double fu = (u + card.halfWidth) / (2.0 * card.halfWidth);
  const double fv = (v + card.halfHeight) / (2.0 * card.halfHeight);
  const bool inPrintColumn = fu > 0.1 && fu < 0.68;
  const bool onName = fv > 0.18 && fv < 0.3;
  const bool onLine =
      (fv > 0.5 && fv < 0.55) || (fv > 0.62 && fv < 0.67) || (fv > 0.74 && fv < 0.79);
  if (inPrintColumn && (onName || onLine)) {
    return 52.0;
  }
  // A dark logo square on the right.
  if (fu > 0.76 && fu < 0.9 && fv > 0.2 && fv < 0.45) {
    return 70.0;
  }
  return 222.0;
}

// Renders the desk and, when `card` is not null, the card and its shadow on it.
void Render(const Card* card, int32_t width, int32_t height, uint32_t seed,
            std::vector<uint8_t>* out) {
  out->assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  Card shade{};
  if (card != nullptr) {
    const double shadow = card->halfHeight * 0.06 + 2.0;
    shade = *card;
    shade.centreX += shadow;
    shade.centreY += shadow;
  }
  uint32_t state = seed;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double fx = x;
      const double fy = y;
      double value = card != nullptr ? CardAt(*card, fx, fy) : -1.0;
      if (value < 0.0) {
        value = DeskAt(fx, fy, width, height);
        if (card != nullptr && CardAt(shade, fx, fy) >= 0.0) {
          value -= 34.0;
        }
      }
      // Sensor noise of a few levels, different in every frame.
      value += static_cast<double>(NextRandom(&state) % 9) - 4.0;
      const double clamped = value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value);
      (*out)[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(clamped);
    }
  }
}

}  // namespace

ScenePair MakeScenePair(int32_t width, int32_t height) {
  ScenePair pair;
  pair.width = width;
  pair.height = height;
  const double w = width;
  const double h = height;
  // A card of 85 x 55 units covering about a third of the narrower side's span.
  const double halfWidth = 0.19 * (w < h ? w : h * 1.2);
  Card before{0.46 * w, 0.5 * h, halfWidth, halfWidth * 55.0 / 85.0, std::cos(0.1), std::sin(0.1)};
  Card after = before;
  after.centreX += 0.035 * w;
  after.centreY += 0.02 * h;
  Render(&before, width, height, 0x9e3779b9u, &pair.previous);
  Render(&after, width, height, 0x7f4a7c15u, &pair.current);
  return pair;
}

std::vector<uint8_t> MakeLocateScene(int32_t width, int32_t height, bool withCard) {
  constexpr double kProportion = 85.6 / 54.0;
  constexpr double kAreaShare = 0.10;
  constexpr double kTurn = 0.52;  // radians
  const double w = width;
  const double h = height;
  // The card's area is 4 halfWidth halfHeight = kAreaShare w h.
  const double halfWidth = std::sqrt(kAreaShare * w * h * kProportion / 4.0);
  const Card card{0.52 * w,        0.47 * h,       halfWidth, halfWidth / kProportion,
                  std::cos(kTurn), std::sin(kTurn)};
  std::vector<uint8_t> frame;
  Render(withCard ? &card : nullptr, width, height, 0x2545f491u, &frame);
  return frame;
}

}  // namespace bizcard_bench
