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

size_t PointBytes(int32_t pointCount) {
  return static_cast<size_t>(pointCount) * sizeof(PixelPoint);
}

size_t ComponentBytes(int32_t pointCount) {
  return static_cast<size_t>(ComponentCapacity(pointCount)) * sizeof(Component);
}

}  // namespace

ComponentSet* LabelComponents(uint8_t* map, int32_t width, int32_t height) {
  if (map == nullptr) {
    return nullptr;
  }
  const int32_t first = kLabelMargin;
  const int32_t lastRow = height - 1 - kLabelMargin;  // inclusive
  const int32_t lastColumn = width - 1 - kLabelMargin;
  if (lastRow < first) {
    return nullptr;  // h <= 20: the map is not read
  }
  // Coordinates are 16-bit and the point count 32-bit: refuse maps beyond them unread.
  if (width > kMaxGridSide || height > kMaxGridSide) {
    return nullptr;
  }
  if (lastColumn >= first &&
      static_cast<int64_t>(lastColumn - first + 1) * static_cast<int64_t>(lastRow - first + 1) >
          INT32_MAX) {
    return nullptr;
  }
  const size_t stride = static_cast<size_t>(width);

  int32_t candidates = 0;
  const size_t firstCell = static_cast<size_t>(first);
  // One past the block's last column; a map too narrow for any column gives an empty span.
  const size_t endCell = static_cast<size_t>(lastColumn >= first ? lastColumn + 1 : first);
  for (int32_t y = first; y <= lastRow; ++y) {
    uint8_t* row = map + static_cast<size_t>(y) * stride;
    // Select and add rather than branch: edges scatter unpredictably, and the branch-free
    // form vectorises. The row's count fits 32 bits (the block was checked above).
    uint32_t inRow = 0;
    for (size_t x = firstCell; x < endCell; ++x) {
      const bool dark = row[x] < 128;
      row[x] = dark ? kCandidateMark : row[x];
      inRow += dark ? 1 : 0;
    }
    candidates += static_cast<int32_t>(inRow);
  }
  if (candidates == 0) {
    return nullptr;
  }

  auto* points = static_cast<PixelPoint*>(HeapObtain(PointBytes(candidates)));
  if (points == nullptr) {
    return nullptr;
  }
  std::memset(points, 0, PointBytes(candidates));
  auto* components = static_cast<Component*>(HeapObtain(ComponentBytes(candidates)));
  if (components == nullptr) {
    HeapRelease(points, PointBytes(candidates));
    return nullptr;
  }
  std::memset(components, 0, ComponentBytes(candidates));
  const int32_t capacity = ComponentCapacity(candidates);

  int32_t found = 0;
  int32_t appended = 0;
  for (int32_t y = first; y <= lastRow; ++y) {
    uint8_t* row = map + static_cast<size_t>(y) * stride;
    for (size_t from = firstCell; from < endCell;) {
      // Seeds are rare once the first components have taken their cells: the C library's
      // memchr skips to the next one many bytes at a time.
      auto* seedCell =
          static_cast<uint8_t*>(std::memchr(row + from, kCandidateMark, endCell - from));
      if (seedCell == nullptr) {
        break;
      }
      const auto x = static_cast<int32_t>(seedCell - row);
      from = static_cast<size_t>(x) + 1;
      if (found >= capacity) {
        HeapRelease(points, PointBytes(candidates));
        HeapRelease(components, ComponentBytes(candidates));
        return nullptr;
      }
      Component& component = components[found++];
      component.rejected = 0;
      component.points = points + appended;
      component.left = component.right = static_cast<uint16_t>(x);
      component.top = component.bottom = static_cast<uint16_t>(y);
      points[appended++] = PixelPoint{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
      *seedCell = 0;
      component.pixelCount = 1;

      for (int32_t taken = 0; taken < component.pixelCount; ++taken) {
        const int32_t px = component.points[taken].x;
        const int32_t py = component.points[taken].y;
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
          ++component.pixelCount;
          // Only the bounds on the neighbour's side can move.
          if (step.dx < 0 && nx < component.left) {
            component.left = static_cast<uint16_t>(nx);
          }
          if (step.dx > 0 && nx > component.right) {
            component.right = static_cast<uint16_t>(nx);
          }
          if (step.dy < 0 && ny < component.top) {
            component.top = static_cast<uint16_t>(ny);
          }
          if (step.dy > 0 && ny > component.bottom) {
            component.bottom = static_cast<uint16_t>(ny);
          }
        }
      }
    }
  }

  auto* set = static_cast<ComponentSet*>(HeapObtain(sizeof(ComponentSet)));
  if (set == nullptr) {
    HeapRelease(points, PointBytes(candidates));
    HeapRelease(components, ComponentBytes(candidates));
    return nullptr;
  }
  set->componentCount = found;
  set->pointCount = appended;
  set->components = components;
  set->points = points;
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
