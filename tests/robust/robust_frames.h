// robust_frames.h -- generated frames for the robustness tests
//
// A scene is a light, slightly noisy ground with a textured card on it: a rectangle of
// random dark and light squares, which the presence analysis takes for a card. Moving the
// card, or laying a different texture, gives the comparison something to see.
#ifndef BIZCARD_ROBUST_FRAMES_H
#define BIZCARD_ROBUST_FRAMES_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bizcard_robust {

using Bytes = std::vector<uint8_t>;

struct Card {
  int32_t x, y, width, height;  // frame pixels
  int32_t square;               // side of the texture's squares
  uint32_t texture;             // seed of the texture
};

inline Bytes MakeScene(int32_t W, int32_t H, uint32_t seed, int32_t noise, const Card& card) {
  std::mt19937 random(seed);
  Bytes frame(static_cast<size_t>(W) * static_cast<size_t>(H));
  for (auto& pixel : frame) {
    pixel = static_cast<uint8_t>(200 + static_cast<int32_t>(random() % (2 * noise + 1)) - noise);
  }
  std::mt19937 texture(card.texture);
  for (int32_t y0 = card.y; y0 < card.y + card.height; y0 += card.square) {
    for (int32_t x0 = card.x; x0 < card.x + card.width; x0 += card.square) {
      const uint8_t value = (texture() & 1) != 0 ? 20 : 230;
      for (int32_t y = y0; y < y0 + card.square && y < card.y + card.height && y < H; ++y) {
        for (int32_t x = x0; x < x0 + card.square && x < card.x + card.width && x < W; ++x) {
          frame[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)] = value;
        }
      }
    }
  }
  return frame;
}

// A card scene of random size, card placement and texture, and a second frame in which the
// card moved by a few pixels: a pair whose comparison verdicts go either way.
struct ScenePair {
  int32_t width, height;
  Bytes current, previous;
};

inline ScenePair RandomScenePair(std::mt19937& random, int32_t minWidth = 82,
                                 int32_t maxWidth = 720) {
  auto pick = [&random](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
  };
  const int32_t W = pick(minWidth, maxWidth);
  const int32_t H = pick(938, 1001);
  const Card card{pick(0, W / 2),     pick(0, H / 2), pick(W / 8, W / 2),
                  pick(H / 8, H / 2), pick(4, 24),    static_cast<uint32_t>(random())};
  Card moved = card;
  moved.x += pick(-6, 6);
  moved.y += pick(-6, 6);
  const uint32_t ground = static_cast<uint32_t>(random());
  return {W, H, MakeScene(W, H, ground, pick(0, 6), card),
          MakeScene(W, H, ground, pick(0, 6), moved)};
}

// Uniform random bytes.
inline Bytes NoiseFrame(int32_t W, int32_t H, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes frame(static_cast<size_t>(W) * static_cast<size_t>(H));
  for (auto& pixel : frame) {
    pixel = static_cast<uint8_t>(random() >> 24);
  }
  return frame;
}

}  // namespace bizcard_robust

#endif  // BIZCARD_ROBUST_FRAMES_H
