// presence_scenes.h -- synthetic frames for the presence tests
//
// A scene is a light, slightly noisy background with rectangles laid on it: patches of
// random dark and light squares (they read as textured shapes of moderate fill), solid
// rectangles and thin bars. Coordinates are frame pixels.
#ifndef BIZCARD_PRESENCE_SCENES_H
#define BIZCARD_PRESENCE_SCENES_H

#include <cstdint>
#include <random>
#include <vector>

namespace bizcard_test {

struct SceneShape {
  int32_t x, y, width, height;
  int32_t square;  // side of the random squares; 0 for a solid rectangle of `value`
  uint8_t value;
};

inline std::vector<uint8_t> MakeScene(int32_t W, int32_t H, uint32_t seed, int32_t noise,
                                      const std::vector<SceneShape>& shapes) {
  std::mt19937 random(seed);
  std::vector<uint8_t> frame(size_t(W) * size_t(H));
  for (auto& pixel : frame) {
    pixel = uint8_t(200 + int32_t(random() % uint32_t(2 * noise + 1)) - noise);
  }
  for (const SceneShape& s : shapes) {
    const int32_t side = s.square > 0 ? s.square : 1;
    for (int32_t y0 = s.y; y0 < s.y + s.height; y0 += side) {
      for (int32_t x0 = s.x; x0 < s.x + s.width; x0 += side) {
        const uint8_t v = s.square > 0 ? ((random() & 1) ? 20 : 230) : s.value;
        for (int32_t y = y0; y < y0 + side && y < s.y + s.height && y < H; ++y) {
          for (int32_t x = x0; x < x0 + side && x < s.x + s.width && x < W; ++x) {
            frame[size_t(y) * size_t(W) + size_t(x)] = v;
          }
        }
      }
    }
  }
  return frame;
}

// 640 x 960 with one textured card: full course, answer 1.
inline std::vector<uint8_t> CardScene() {
  return MakeScene(640, 960, 1, 3, {{100, 200, 320, 400, 16, 0}});
}

}  // namespace bizcard_test

#endif  // BIZCARD_PRESENCE_SCENES_H
