// dump_corpus.cpp -- runs a fixed set of generated frames through the three exports
//
//   bizcard_dump_corpus OUTPUT_DIR
//
// Each call runs in a sub-directory of its own, so its dump files stay behind, and the
// answers go to OUTPUT_DIR/answers.txt. The frames are made here from fixed seeds with
// integer arithmetic only, so a Linux and a Windows build of the library are given the same
// bytes; the two trees must then match file for file. Links the public library only (the
// DLL on Windows), as a host program would.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bizcard.h"

namespace {

namespace fs = std::filesystem;
using Frame = std::vector<unsigned char>;

// xorshift32: the same sequence on every platform, unlike the standard distributions.
struct Noise {
  uint32_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

Frame NoiseFrame(int width, int height, uint32_t seed) {
  Noise noise{seed};
  Frame frame(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (auto& pixel : frame) {
    pixel = static_cast<unsigned char>(noise.Next() >> 24);
  }
  return frame;
}

// A light desk with slight noise and a card on it at (left, top): a patch of random dark and
// light squares, which the detector reads as a textured shape of moderate fill.
Frame CardFrame(int width, int height, uint32_t seed, int left, int top, int cardWidth,
                int cardHeight, int square) {
  Noise noise{seed};
  Frame frame(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (auto& pixel : frame) {
    pixel = static_cast<unsigned char>(197 + noise.Next() % 7);
  }
  for (int y0 = top; y0 < top + cardHeight; y0 += square) {
    for (int x0 = left; x0 < left + cardWidth; x0 += square) {
      const unsigned char value = (noise.Next() >> 16) & 1 ? 20 : 230;
      for (int y = y0; y < y0 + square && y < top + cardHeight && y < height; ++y) {
        for (int x = x0; x < x0 + square && x < left + cardWidth && x < width; ++x) {
          frame[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
              value;
        }
      }
    }
  }
  return frame;
}

// Every byte value that text-mode output would translate or stop at, in stripes.
Frame ControlBytesFrame(int width, int height) {
  static const unsigned char kBytes[] = {0x0A, 0x0D, 0x1A, 0x00, 0xFF, 0x0A, 0x80, 0x0D};
  Frame frame(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < frame.size(); ++i) {
    frame[i] = kBytes[(i / 3) % sizeof kBytes];
  }
  return frame;
}

enum class Call { kIn, kChange, kStill };

struct Case {
  const char* name;
  Call call;
  int width;
  int height;
  Frame current;
  Frame previous;  // unused by kIn
};

std::vector<Case> MakeCases() {
  std::vector<Case> cases;
  auto add = [&cases](const char* name, Call call, int width, int height, Frame current,
                      Frame previous) {
    cases.push_back({name, call, width, height, std::move(current), std::move(previous)});
  };
  // Presence: cards of several sizes and textures, an empty desk, noise; widths giving every
  // row fill of the dumps.
  add("in-card-640x960", Call::kIn, 640, 960, CardFrame(640, 960, 1, 100, 200, 320, 400, 16), {});
  add("in-card-641x999", Call::kIn, 641, 999, CardFrame(641, 999, 2, 60, 300, 420, 260, 12), {});
  add("in-small-card-642x938", Call::kIn, 642, 938, CardFrame(642, 938, 3, 250, 400, 120, 120, 16),
      {});
  add("in-fine-card-643x960", Call::kIn, 643, 960, CardFrame(643, 960, 4, 80, 150, 400, 500, 4),
      {});
  add("in-desk-640x960", Call::kIn, 640, 960, CardFrame(640, 960, 5, 0, 0, 0, 0, 1), {});
  add("in-noise-643x939", Call::kIn, 643, 939, NoiseFrame(643, 939, 7), {});
  add("in-control-bytes-640x960", Call::kIn, 640, 960, ControlBytesFrame(640, 960), {});
  // Change and stillness: card put down, moved, left alone; noise against noise.
  const Frame desk = CardFrame(640, 960, 6, 0, 0, 0, 0, 1);
  const Frame card = CardFrame(640, 960, 6, 100, 200, 320, 400, 16);
  const Frame moved = CardFrame(640, 960, 6, 140, 230, 320, 400, 16);
  add("change-put-down-640x960", Call::kChange, 640, 960, card, desk);
  add("change-moved-640x960", Call::kChange, 640, 960, moved, card);
  add("change-none-640x960", Call::kChange, 640, 960, card, card);
  add("change-noise-642x999", Call::kChange, 642, 999, NoiseFrame(642, 999, 11),
      NoiseFrame(642, 999, 12));
  add("change-control-bytes-641x940", Call::kChange, 641, 940, ControlBytesFrame(641, 940),
      NoiseFrame(641, 940, 13));
  add("still-none-640x960", Call::kStill, 640, 960, card, card);
  add("still-moved-640x960", Call::kStill, 640, 960, moved, card);
  add("still-put-down-641x960", Call::kStill, 641, 960,
      CardFrame(641, 960, 8, 100, 200, 320, 400, 16), CardFrame(641, 960, 8, 0, 0, 0, 0, 1));
  add("still-noise-643x938", Call::kStill, 643, 938, NoiseFrame(643, 938, 21),
      NoiseFrame(643, 938, 22));
  return cases;
}

int Run(const Case& c) {
  switch (c.call) {
    case Call::kIn:
      return ChkBizcardIn(c.current.data(), c.width, c.height);
    case Call::kChange:
      return ChkBizcardChange(c.current.data(), c.previous.data(), c.width, c.height);
    case Call::kStill:
      return ChkBizcardStill(c.current.data(), c.previous.data(), c.width, c.height);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  std::error_code error;
  fs::create_directories(out, error);
  // Binary mode, so the answers file too is the same bytes on both platforms.
  std::FILE* answers = std::fopen((out / "answers.txt").string().c_str(), "wb");
  if (answers == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", (out / "answers.txt").string().c_str());
    return 1;
  }
  const fs::path start = fs::current_path();
  int failures = 0;
  for (const Case& c : MakeCases()) {
    const fs::path dir = out / c.name;
    fs::remove_all(dir, error);  // only this run's dumps may be found there afterwards
    if (!fs::create_directory(dir, error)) {
      std::fprintf(stderr, "cannot make %s\n", dir.string().c_str());
      ++failures;
      continue;
    }
    fs::current_path(dir);
    const int answer = Run(c);
    fs::current_path(start);
    std::fprintf(answers, "%s %d\n", c.name, answer);
    if (answer != 0 && answer != 1) {
      ++failures;
    }
  }
  std::fclose(answers);
  return failures == 0 ? 0 : 1;
}
