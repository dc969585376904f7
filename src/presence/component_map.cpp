// component_map.cpp -- PaintComponentMap, DrawComponentMap
//
// Components are drawn in labelling order, each over the ones before: a later rejected
// component erases its cells even where they lie on an earlier accepted box's line. The
// picture is w x h bytes with stride w; cells are indexed in size_t.
#include "component_map.h"

#include <cstddef>
#include <cstring>

#include "../heap.h"

namespace bizcard {
namespace {

inline constexpr uint8_t kBlank = 255;  // the picture's ground and an erased cell
inline constexpr uint8_t kInk = 0;      // an accepted box's outline

inline size_t At(int32_t y, int32_t x, int32_t width) {
  return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

void CopyInnerBlock(const uint8_t* edges, int32_t width, int32_t height, uint8_t* map) {
  const int32_t innerWidth = width - 2 * kLabelMargin;
  if (innerWidth <= 0) {
    return;
  }
  for (int32_t y = kLabelMargin; y <= height - 1 - kLabelMargin; ++y) {
    const size_t from = At(y, kLabelMargin, width);
    std::memcpy(map + from, edges + from, static_cast<size_t>(innerWidth));
  }
}

// Clamped one cell further than the copied block, to row h - 10 and column w - 10.
void EraseCells(const Component& c, int32_t width, int32_t height, uint8_t* map) {
  const int32_t maxX = width - kLabelMargin;
  const int32_t maxY = height - kLabelMargin;
  for (int32_t p = 0; p < c.pixelCount; ++p) {
    const int32_t x = Clamp(c.points[p].x, kLabelMargin, maxX);
    const int32_t y = Clamp(c.points[p].y, kLabelMargin, maxY);
    map[At(y, x, width)] = kBlank;
  }
}

void OutlineBox(const Component& c, int32_t width, int32_t height, uint8_t* map) {
  const int32_t maxX = width - kLabelMargin;
  const int32_t maxY = height - kLabelMargin;
  const int32_t l = c.left > kLabelMargin ? c.left : kLabelMargin;
  const int32_t t = c.top > kLabelMargin ? c.top : kLabelMargin;
  const int32_t r = c.right < maxX ? c.right : maxX;
  const int32_t b = c.bottom < maxY ? c.bottom : maxY;
  if (l < r) {
    std::memset(map + At(t, l, width), kInk, static_cast<size_t>(r - l));
    std::memset(map + At(b, l, width), kInk, static_cast<size_t>(r - l));
  }
  // The sides stop one row short, so the corner at (b, r) keeps what it held.
  for (int32_t y = t; y < b; ++y) {
    map[At(y, l, width)] = kInk;
    map[At(y, r, width)] = kInk;
  }
}

}  // namespace

void PaintComponentMap(const ComponentSet& set, const uint8_t* edges, int32_t width, int32_t height,
                       uint8_t* map) {
  std::memset(map, kBlank, static_cast<size_t>(width) * static_cast<size_t>(height));
  CopyInnerBlock(edges, width, height, map);
  for (int32_t i = 0; i < set.componentCount; ++i) {
    const Component& c = set.components[i];
    if (c.rejected != 0) {
      EraseCells(c, width, height, map);
    } else {
      OutlineBox(c, width, height, map);
    }
  }
}

bool DrawComponentMap(const ComponentSet& set, const uint8_t* edges, int32_t width, int32_t height,
                      const DumpTarget& dumps) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto* map = static_cast<uint8_t*>(HeapObtain(bytes));
  if (map == nullptr) {
    return false;
  }
  PaintComponentMap(set, edges, width, height, map);
  WriteDump(dumps, "trivo_cca.bmp", map, width, height);
  HeapRelease(map, bytes);
  return true;
}

}  // namespace bizcard
