// block_pairs.h -- frame pairs of grey 100 with 4 x 4 blocks of 200 in the current frame
//
// A block at block cell (g, c) covers frame rows B + 4g .. B + 4g + 3 and columns 4c + 1 ..
// 4c + 4, so it is one cell of the block-mean plane; well inside the window it changes eight
// places: (g, c - 1 .. c + 2) and (g +- 1, c - 1), (g +- 1, c + 2).
#ifndef BIZCARD_TEST_BLOCK_PAIRS_H
#define BIZCARD_TEST_BLOCK_PAIRS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "analysis.h"
#include "test_support.h"

namespace bizcard_test {

struct BlockPair {
  int32_t width, height;
  Bytes current, previous;
};

inline BlockPair MakeBlocks(int32_t W, int32_t H, const std::vector<std::pair<int, int>>& blocks) {
  BlockPair pair{W, H, UniformFrame(W, H, 100), UniformFrame(W, H, 100)};
  const int32_t B = (H - 938) >> 1;
  for (auto [g, c] : blocks) {
    for (int dy = 0; dy < 4; ++dy) {
      for (int dx = 0; dx < 4; ++dx) {
        size_t row = static_cast<size_t>(B + 4 * g + dy);
        size_t col = static_cast<size_t>(4 * c + 1 + dx);
        pair.current[row * static_cast<size_t>(W) + col] = 200;
      }
    }
  }
  return pair;
}

inline bizcard::CompareFigures Change(const BlockPair& p) {
  bizcard::CompareFigures f{};
  bizcard::AnalyzeChange(p.current.data(), p.previous.data(), p.width, p.height,
                         bizcard::kDumpsNowhere, &f);
  return f;
}

inline bizcard::CompareFigures Still(const BlockPair& p) {
  bizcard::CompareFigures f{};
  bizcard::AnalyzeStill(p.current.data(), p.previous.data(), p.width, p.height,
                        bizcard::kDumpsNowhere, &f);
  return f;
}

// Blocks far enough apart (5 columns, 4 rows) that their changed places never meet.
inline std::vector<std::pair<int, int>> Spread(int count, int firstRow, int firstColumn,
                                               int lastColumn) {
  std::vector<std::pair<int, int>> blocks;
  for (int g = firstRow; static_cast<int>(blocks.size()) < count; g += 4) {
    for (int c = firstColumn; c <= lastColumn && static_cast<int>(blocks.size()) < count; c += 5) {
      blocks.emplace_back(g, c);
    }
  }
  return blocks;
}

}  // namespace bizcard_test

#endif  // BIZCARD_TEST_BLOCK_PAIRS_H
