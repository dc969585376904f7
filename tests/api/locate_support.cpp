// locate_support.cpp -- card frames and runs for the tests of bizcard_locate
#include "api/locate_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace bizcard_api_test {
namespace {

// A card's axes: u along the long side, v along the short one, a quarter turn clockwise from u
// on the screen (y grows downwards).
struct CardAxes {
  // The unit vector (ux, uy) is the cosine and sine of the turn. The short axis is not stored:
  // wherever v is needed it is (-uy, ux), so both axes have length 1 and projections on them are
  // in pixels.
  double ux;
  double uy;
  // Half sides, because positions are measured from the card's centre and a point is inside when
  // its distances along both axes are within these.
  double halfLong;
  double halfShort;
};

CardAxes AxesOf(const CardPlacement& card) {
  const double turn = card.degrees * std::numbers::pi / 180.0;
  return {std::cos(turn), std::sin(turn), card.longSide / 2.0,
          card.longSide / kCardProportion / 2.0};
}

// Moves the point to the card's centre and projects it on u and v, which undoes the turn and
// leaves a plain rectangle test. Points exactly on the outline count as inside.
bool Inside(const CardPlacement& card, const CardAxes& a, double x, double y) {
  const double dx = x - card.centreX;
  const double dy = y - card.centreY;
  const double u = dx * a.ux + dy * a.uy;
  const double v = -dx * a.uy + dy * a.ux;
  return std::fabs(u) <= a.halfLong && std::fabs(v) <= a.halfShort;
}

// The share of pixel (row, column) the card covers: exact away from its outline, sampled on
// an 8 x 8 grid within a pixel of it.
double Coverage(const CardPlacement& card, const CardAxes& a, int32_t row, int32_t column) {
  constexpr int kSamples = 8;
  // The half takes the pixel's centre: pixel (row, column) spans column to column + 1 and row to
  // row + 1, the same coordinates in which the corners are given.
  const double dx = column + 0.5 - card.centreX;
  const double dy = row + 0.5 - card.centreY;
  const double u = std::fabs(dx * a.ux + dy * a.uy);
  const double v = std::fabs(-dx * a.uy + dy * a.ux);
  // A pixel's corner is about 0.71 from its centre, so a margin of 1 is enough at every angle: a
  // centre further out than that means no part of the pixel touches the card.
  if (u > a.halfLong + 1.0 || v > a.halfShort + 1.0) {
    return 0.0;
  }
  // Both distances must be well inside here, while one being well outside was enough above. What
  // is left is the band along the outline, the only place where the 64 samples are paid for.
  if (u < a.halfLong - 1.0 && v < a.halfShort - 1.0) {
    return 1.0;
  }
  int inside = 0;
  for (int i = 0; i < kSamples; ++i) {
    for (int j = 0; j < kSamples; ++j) {
      // i steps down the rows and j along the columns, each sample in the middle of its eighth of
      // a pixel. With 32 of the 64 inside, the coverage is 0.5.
      inside += Inside(card, a, column + (j + 0.5) / kSamples, row + (i + 0.5) / kSamples) ? 1 : 0;
    }
  }
  return static_cast<double>(inside) / (kSamples * kSamples);
}

}  // namespace

std::vector<bizcard_point> OrderedCorners(const CardPlacement& card) {
  const CardAxes a = AxesOf(card);
  // Clockwise as seen: -u-v, +u-v, +u+v, -u+v.
  const int signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  std::vector<bizcard_point> corners;
  for (const auto& s : signs) {
    const double u = s[0] * a.halfLong;
    const double v = s[1] * a.halfShort;
    corners.push_back({card.centreX + u * a.ux - v * a.uy, card.centreY + u * a.uy + v * a.ux});
  }
  // The squared distance orders the corners just as the distance would, so no root is taken.
  auto distance = [](const bizcard_point& p) { return p.x * p.x + p.y * p.y; };
  const auto nearest = std::min_element(
      corners.begin(), corners.end(),
      [&](const bizcard_point& p, const bizcard_point& q) { return distance(p) < distance(q); });
  // Rotating, unlike sorting, keeps the clockwise order. For a card turned by 90 degrees the top
  // left corner is the fourth in sign order; when it is the nearest, the result runs top left, top
  // right, bottom right, bottom left.
  std::rotate(corners.begin(), nearest, corners.end());
  return corners;
}

CardFrame DrawCards(int32_t width, int32_t height, const std::vector<CardPlacement>& cards,
                    uint32_t seed) {
  // Placements and corners are filled in the order of `cards`, so index k means the same card in
  // both. Neither is checked against the frame: a card reaching over the edge is cut off in the
  // pixels but keeps its full corners.
  CardFrame frame{Grey{width, height, {}}, cards, {}};
  std::vector<CardAxes> axes;
  for (const CardPlacement& card : cards) {
    axes.push_back(AxesOf(card));
    frame.corners.push_back(OrderedCorners(card));
  }
  const auto W = static_cast<size_t>(width);
  const auto H = static_cast<size_t>(height);
  frame.grey.pixels.resize(W * H);
  // The xorshift steps below would stay at zero for ever from a zero state, so the lowest bit is
  // forced on. An even seed therefore gives the same noise as the next odd one, 4 the same as 5.
  uint32_t state = seed | 1u;
  for (size_t r = 0; r < H; ++r) {
    for (size_t c = 0; c < W; ++c) {
      const double fx = static_cast<double>(c) / static_cast<double>(W);
      const double fy = static_cast<double>(r) / static_cast<double>(H);
      double cover = 0.0;
      for (size_t k = 0; k < cards.size(); ++k) {
        // The largest coverage is taken, not the sum, so overlapping cards never go beyond full
        // light.
        cover = std::max(
            cover, Coverage(cards[k], axes[k], static_cast<int32_t>(r), static_cast<int32_t>(c)));
      }
      const double desk = 55.0 + 10.0 * fx - 6.0 * fy;
      const double light = 215.0 - 8.0 * fx;
      // The state advances once for each pixel whether a card covers it or not, so frames of one
      // size and seed carry the same noise whatever cards are on them.
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const double noise = static_cast<double>(state % 7) - 3.0;
      // Coverage blends desk into card: at row 0, column 0 a half covered pixel is 55 + 160 x 0.5
      // = 135 before noise. Values stay between about 46 and 218, so the clamp does not flatten
      // the noise.
      const double value = desk + (light - desk) * cover + noise;
      frame.grey.pixels[r * W + c] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
  }
  return frame;
}

CardFrame ClearCard(int32_t width, int32_t height) {
  // At 30 degrees the card is about 0.47 of the width in height, so a frame must be at least that
  // tall to show all of it.
  return DrawCards(width, height, {{0.5 * width, 0.5 * height, 0.45 * width, 30.0}}, 7);
}

CardFrame TwoCards() {
  // The half diagonals are about 248 and 225 pixels and the centres about 635 apart, so the cards
  // neither meet nor reach the frame's edge.
  return DrawCards(1280, 960, {{330.0, 330.0, 420.0, 28.0}, {900.0, 610.0, 380.0, -17.0}}, 11);
}

CardFrame EmptyDesk(int32_t width, int32_t height) {
  return DrawCards(width, height, {}, 5);
}

namespace {

LocateRun Run(const bizcard_frame& frame, const bizcard_locate_options* options) {
  LocateRun run{};
  // Sized before its address is handed over, since a later growth could move the array. The new
  // elements start out zeroed.
  run.cards.resize(BIZCARD_MAX_CARDS);
  bizcard_locate_result_init(&run.result);
  run.result.cards = run.cards.data();
  run.result.card_capacity = run.cards.size();
  run.status = bizcard_locate(&frame, options, &run.result);
  // This check does not stop the run, so the resize below takes the smaller number as well and
  // never adds cards that the call had no room to write.
  EXPECT_LE(run.result.cards_written, run.cards.size());
  run.cards.resize(std::min(run.result.cards_written, run.cards.size()));
  run.result.cards = nullptr;  // the array has moved on
  return run;
}

}  // namespace

LocateRun RunLocate(const bizcard_frame& frame, const bizcard_locate_options* options) {
  return Run(frame, options);
}

LocateRun RunLocateDumping(const bizcard_frame& frame, const char* dumpDirectory) {
  bizcard_locate_options options;
  // The options start without values, so this has to come before the one field that is changed.
  bizcard_locate_options_init(&options);
  options.dump_directory = dumpDirectory;
  return Run(frame, &options);
}

// Cards are compared as bytes: a card has no padding for stray bytes to differ in.
static_assert(sizeof(bizcard_card) ==
              4 * sizeof(bizcard_point) + 3 * sizeof(double) + 2 * sizeof(int));

// Works only where `actual`, `expected` and `what` are in scope; the field's name goes into the
// failure text.
#define BIZCARD_EXPECT_SAME(field) \
  EXPECT_EQ(actual.result.field, expected.result.field) << what << ": " #field

void ExpectSameLocate(const LocateRun& actual, const LocateRun& expected, bool dumpCounts,
                      const std::string& what) {
  EXPECT_EQ(actual.status, expected.status) << what;
  BIZCARD_EXPECT_SAME(struct_size);
  BIZCARD_EXPECT_SAME(card_capacity);
  BIZCARD_EXPECT_SAME(status);
  BIZCARD_EXPECT_SAME(answer);
  BIZCARD_EXPECT_SAME(card_count);
  BIZCARD_EXPECT_SAME(cards_written);
  // Bit for bit, not within a tolerance: the same pixels must give the same doubles.
  EXPECT_EQ(std::bit_cast<uint64_t>(actual.result.best_score),
            std::bit_cast<uint64_t>(expected.result.best_score))
      << what << ": best_score " << actual.result.best_score << " against "
      << expected.result.best_score;
  BIZCARD_EXPECT_SAME(miss);
  BIZCARD_EXPECT_SAME(scale);
  BIZCARD_EXPECT_SAME(candidates);
  // Runs that dump to different places, or not at all, may differ in these counts and still have
  // to agree in everything above.
  if (dumpCounts) {
    BIZCARD_EXPECT_SAME(dumps_written);
    BIZCARD_EXPECT_SAME(dumps_failed);
    BIZCARD_EXPECT_SAME(dump_failure);
  }
  // Fatal, because the loop indexes both arrays by one size. It leaves only this function; the
  // calling test goes on.
  ASSERT_EQ(actual.cards.size(), expected.cards.size()) << what;
  for (size_t i = 0; i < actual.cards.size(); ++i) {
    // EXPECT_TRUE on the comparison keeps a failure from printing both byte arrays; the scores are
    // shown instead.
    EXPECT_TRUE(BytesOf(&actual.cards[i]) == BytesOf(&expected.cards[i]))
        << what << ": card " << i << " differs (score " << actual.cards[i].score << " against "
        << expected.cards[i].score << ")";
  }
}

#undef BIZCARD_EXPECT_SAME

}  // namespace bizcard_api_test
