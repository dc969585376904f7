// label_components.cpp -- LabelComponents, FreeComponentSet
//
// Three passes over the candidate block (rows and columns 10 in from every side):
//   1. mark each dark cell with 3 and count it, so the point array is obtained once;
//   2. scan in reading order; a marked cell seeds a component, which grows breadth first
//      through the point array (taken points are read back as the queue). A cell is set to 0
//      the moment it is appended, so it joins exactly one component;
//   3. obtain the set record and hand over the two arrays.
// The neighbour order (above, left, below, right, then the four corners) fixes the order of
// each component's points.
#include "label_components.h"

#include <cstddef>
#include <cstring>

#include "../heap.h"

namespace bizcard {
namespace {

struct Neighbour {
  int32_t dx;
  int32_t dy;
};

// The order in which a taken point looks at its neighbours.
inline constexpr Neighbour kNeighbours[8] = {
    {0, -1}, {-1, 0}, {0, 1}, {1, 0}, {-1, -1}, {-1, 1}, {1, 1}, {1, -1},
};

// The cells labelling reads: rows first..lastRow and columns first..lastColumn. The passes
// copy the fields they loop on into locals: a store into the byte map could alias the record,
// and the loops would then read its fields again after every cell.
struct CandidateBlock {
  int32_t first;       // first row and first column: the margin
  int32_t lastRow;     // inclusive
  int32_t lastColumn;  // inclusive; below `first` when the map is too narrow for a column
  size_t stride;       // w
  size_t firstCell;    // `first` as a column index
  size_t endCell;      // one past the last column; firstCell when there is none
};

size_t PointBytes(int32_t pointCount) {
  return static_cast<size_t>(pointCount) * sizeof(PixelPoint);
}

size_t ComponentBytes(int32_t pointCount) {
  return static_cast<size_t>(ComponentCapacity(pointCount)) * sizeof(Component);
}

// The block of a w x h map, or false for maps refused unread: h <= 20, and, since coordinates
// are 16-bit and the point count 32-bit, sides above 65536 or blocks of more than 2^31 - 1.
bool FindCandidateBlock(int32_t width, int32_t height, CandidateBlock* block) {
  block->first = kLabelMargin;
  block->lastRow = height - 1 - kLabelMargin;
  block->lastColumn = width - 1 - kLabelMargin;
  if (block->lastRow < block->first) {
    return false;
  }
  if (width > kMaxGridSide || height > kMaxGridSide) {
    return false;
  }
  if (block->lastColumn >= block->first &&
      static_cast<int64_t>(block->lastColumn - block->first + 1) *
              static_cast<int64_t>(block->lastRow - block->first + 1) >
          INT32_MAX) {
    return false;
  }
  block->stride = static_cast<size_t>(width);
  block->firstCell = static_cast<size_t>(block->first);
  block->endCell =
      static_cast<size_t>(block->lastColumn >= block->first ? block->lastColumn + 1 : block->first);
  return true;
}

// Pass 1: every dark cell of the block becomes kCandidateMark; returns how many there are.
int32_t MarkCandidates(uint8_t* map, const CandidateBlock& block) {
  const size_t stride = block.stride;
  const size_t firstCell = block.firstCell;
  const size_t endCell = block.endCell;
  int32_t candidates = 0;
  for (int32_t y = block.first; y <= block.lastRow; ++y) {
    uint8_t* row = map + static_cast<size_t>(y) * stride;
    // Select and add rather than branch: edges scatter unpredictably, and the branch-free
    // form vectorises. The row's count fits 32 bits (the block was checked).
    uint32_t inRow = 0;
    for (size_t x = firstCell; x < endCell; ++x) {
      const bool dark = row[x] < kDarkCellLimit;
      row[x] = dark ? kCandidateMark : row[x];
      inRow += dark ? 1 : 0;
    }
    candidates += static_cast<int32_t>(inRow);
  }
  return candidates;
}

// Pass 2 for one component, seeded at (x, y): appends its cells to `points` from entry
// `appended` on, clearing each, and widens its box. Returns the new number of entries.
int32_t GrowComponent(uint8_t* map, const CandidateBlock& block, int32_t x, int32_t y,
                      Component* component, PixelPoint* points, int32_t appended) {
  const int32_t first = block.first;
  const int32_t lastRow = block.lastRow;
  const int32_t lastColumn = block.lastColumn;
  const size_t stride = block.stride;
  component->rejected = 0;
  component->points = points + appended;
  component->left = component->right = static_cast<uint16_t>(x);
  component->top = component->bottom = static_cast<uint16_t>(y);
  points[appended++] = PixelPoint{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
  map[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = 0;
  component->pixelCount = 1;

  for (int32_t taken = 0; taken < component->pixelCount; ++taken) {
    const int32_t px = component->points[taken].x;
    const int32_t py = component->points[taken].y;
    for (const Neighbour& step : kNeighbours) {
      const int32_t nx = px + step.dx;
      const int32_t ny = py + step.dy;
      if (nx < first || nx > lastColumn || ny < first || ny > lastRow) {
        continue;
      }
      uint8_t* cell = map + static_cast<size_t>(ny) * stride + static_cast<size_t>(nx);
      if (*cell != kCandidateMark) {
        continue;
      }
      points[appended++] = PixelPoint{static_cast<uint16_t>(nx), static_cast<uint16_t>(ny)};
      *cell = 0;
      ++component->pixelCount;
      // Only the bounds on the neighbour's side can move.
      if (step.dx < 0 && nx < component->left) {
        component->left = static_cast<uint16_t>(nx);
      }
      if (step.dx > 0 && nx > component->right) {
        component->right = static_cast<uint16_t>(nx);
      }
      if (step.dy < 0 && ny < component->top) {
        component->top = static_cast<uint16_t>(ny);
      }
      if (step.dy > 0 && ny > component->bottom) {
        component->bottom = static_cast<uint16_t>(ny);
      }
    }
  }
  return appended;
}

// Pass 2: seeds in reading order and grows each; false when a seed finds no record left.
bool GrowComponents(uint8_t* map, const CandidateBlock& block, PixelPoint* points,
                    Component* components, int32_t capacity, int32_t* found) {
  const size_t stride = block.stride;
  const size_t endCell = block.endCell;
  int32_t appended = 0;
  for (int32_t y = block.first; y <= block.lastRow; ++y) {
    uint8_t* row = map + static_cast<size_t>(y) * stride;
    for (size_t from = block.firstCell; from < endCell;) {
      // Seeds are rare once the first components have taken their cells: the C library's
      // memchr skips to the next one many bytes at a time.
      auto* seedCell =
          static_cast<uint8_t*>(std::memchr(row + from, kCandidateMark, endCell - from));
      if (seedCell == nullptr) {
        break;
      }
      const auto x = static_cast<int32_t>(seedCell - row);
      from = static_cast<size_t>(x) + 1;
      if (*found >= capacity) {
        return false;
      }
      appended = GrowComponent(map, block, x, y, &components[(*found)++], points, appended);
    }
  }
  return true;
}

}  // namespace

ComponentSet* LabelComponents(uint8_t* map, int32_t width, int32_t height, bool* refused) {
  if (refused != nullptr) {
    *refused = false;
  }
  CandidateBlock block{};
  if (map == nullptr || !FindCandidateBlock(width, height, &block)) {
    return nullptr;
  }
  const int32_t candidates = MarkCandidates(map, block);
  if (candidates == 0) {
    return nullptr;
  }

  // From here on there is one way out: whatever was obtained is handed over or given back.
  auto* points = static_cast<PixelPoint*>(HeapObtain(PointBytes(candidates)));
  auto* components =
      points != nullptr ? static_cast<Component*>(HeapObtain(ComponentBytes(candidates))) : nullptr;
  int32_t found = 0;
  ComponentSet* set = nullptr;
  bool denied = components == nullptr;
  if (components != nullptr) {
    std::memset(points, 0, PointBytes(candidates));
    std::memset(components, 0, ComponentBytes(candidates));
    if (GrowComponents(map, block, points, components, ComponentCapacity(candidates), &found)) {
      set = static_cast<ComponentSet*>(HeapObtain(sizeof(ComponentSet)));
      denied = set == nullptr;
    }
  }
  if (refused != nullptr) {
    *refused = denied;
  }
  if (set != nullptr) {
    // Every candidate was taken: the point count equals `candidates`.
    *set = ComponentSet{found, candidates, components, points};
  } else {
    HeapRelease(points, PointBytes(candidates));
    HeapRelease(components, ComponentBytes(candidates));
  }
  return set;
}

void FreeComponentSet(ComponentSet* set) {
  if (set == nullptr) {
    return;
  }
  if (set->points != nullptr) {
    HeapRelease(set->points, PointBytes(set->pointCount));
    set->points = nullptr;
  }
  if (set->components != nullptr) {
    HeapRelease(set->components, ComponentBytes(set->pointCount));
    set->components = nullptr;
  }
  HeapRelease(set, sizeof(ComponentSet));
}

}  // namespace bizcard
