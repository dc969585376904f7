// label_components_test.cpp -- labelling: components, point orders, limits, and what each
// way of giving no set leaves in memory and in the map.
#include "presence/label_components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "reference/reference_presence.h"
#include "test_hooks.h"

namespace {

using bizcard::ComponentSet;
using bizcard::FreeComponentSet;
using bizcard::LabelComponents;
using Cells = std::vector<std::pair<int32_t, int32_t>>;  // (x, y)

// Cells are stored row by row: in a map 40 wide, (12, 15) is cell 15 * 40 + 12 = 612. They start
// at 255, which is light, so a test paints just what it needs.
struct Map {
  int32_t w, h;
  std::vector<uint8_t> cells;
  Map(int32_t width, int32_t height)
      : w(width), h(height), cells(size_t(width) * size_t(height), 255) {}
  uint8_t& at(int32_t x, int32_t y) { return cells[size_t(y) * size_t(w) + size_t(x)]; }
  void Paint(const Cells& list, uint8_t value = 0) {
    for (auto [x, y] : list)
      at(x, y) = value;
  }
};

// Both ends are included, so RowCells(12, 21, 15) gives ten cells, the fewest that earn a
// component record.
Cells RowCells(int32_t x0, int32_t x1, int32_t y) {
  Cells cells;
  for (int32_t x = x0; x <= x1; ++x)
    cells.push_back({x, y});
  return cells;
}

Cells Join(Cells first, const Cells& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

Cells PointsOf(const bizcard::Component& c) {
  Cells cells;
  for (int32_t i = 0; i < c.pixelCount; ++i)
    cells.push_back({c.points[i].x, c.points[i].y});
  return cells;
}

// Demands after each test that nothing obtained from the heap is still live, so a set that is not
// freed fails its own test. The refusal is cleared first, in case the body left one pending.
class Labelling : public ::testing::Test {
 protected:
  void SetUp() override { bizcard::HeapResetStats(); }
  void TearDown() override {
    bizcard::HeapRefuseNth(0);
    EXPECT_EQ(bizcard::HeapGetStats().liveBytes, 0u);
  }
};

TEST_F(Labelling, OneComponentWithBoxAndPointOrder) {
  Cells square;
  for (int32_t x = 10; x <= 12; ++x)
    for (int32_t y = 10; y <= 12; ++y)
      square.push_back({x, y});
  square.push_back({13, 12});
  // (20, 14) to (24, 18) touch only at their corners, and (24, 18) meets the run at (25, 19) the
  // same way. They make one component of ten cells only if diagonal neighbours count as connected.
  Cells diagonal = {{20, 14}, {21, 15}, {22, 16}, {23, 17}, {24, 18}};
  for (auto cell : RowCells(25, 29, 19))
    diagonal.push_back(cell);
  // The order expected for the square is a breadth-first walk that takes neighbours column by
  // column, top to bottom: (10, 10) adds (10, 11), (11, 10) and (11, 11), then (10, 11) adds (10,
  // 12) and (11, 12), then (11, 10) adds (12, 10) and (12, 11). The tail (13, 12) comes last,
  // reached from (12, 11).
  const struct Case {
    const char* name;
    Cells cells;
    uint16_t left, top, right, bottom;
    Cells order;  // empty: not checked
  } cases[] = {
      {"row of ten", RowCells(12, 21, 15), 12, 15, 21, 15, RowCells(12, 21, 15)},
      {"square and tail",
       square,
       10,
       10,
       13,
       12,
       {{10, 10},
        {10, 11},
        {11, 10},
        {11, 11},
        {10, 12},
        {11, 12},
        {12, 10},
        {12, 11},
        {12, 12},
        {13, 12}}},
      {"corners then run", diagonal, 20, 14, 29, 19, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Map map(40, 40);
    map.Paint(c.cells);
    const std::vector<uint8_t> before = map.cells;
    ComponentSet* set = LabelComponents(map.cells.data(), map.w, map.h);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->componentCount, 1);
    EXPECT_EQ(set->pointCount, 10);
    const bizcard::Component& k = set->components[0];
    EXPECT_EQ(k.pixelCount, 10);
    // A component has no array of its own: its points are a stretch of the set's array, and the
    // first stretch starts at the beginning.
    EXPECT_EQ(k.points, set->points);
    EXPECT_EQ(k.rejected, 0);
    EXPECT_EQ(k.failure, bizcard::ScreenFailure::kNone);
    EXPECT_EQ(std::vector<uint16_t>({k.left, k.top, k.right, k.bottom}),
              std::vector<uint16_t>({c.left, c.top, c.right, c.bottom}));
    if (!c.order.empty()) {
      EXPECT_EQ(PointsOf(k), c.order);
    }
    // Labelled cells end as 0 and these were painted 0, so a delivered set leaves this map as it
    // was.
    EXPECT_EQ(map.cells, before);
    FreeComponentSet(set);
  }
}

TEST_F(Labelling, OnlyTheCandidateBlockIsLabelled) {
  // Row 20 spans the block's columns 10..29 in 127s; dark cells and 3s just outside the block
  // touch it, and row 21 holds 128s: none of those may join or change.
  Map map(40, 40);
  // 127 is the highest value that counts as dark and 128 the lowest that does not, so rows 20 and
  // 21 lie on either side of the limit.
  map.Paint(RowCells(10, 29, 20), 127);
  map.Paint(RowCells(10, 29, 21), 128);
  map.Paint({{9, 20}, {30, 20}, {20, 9}, {0, 0}, {39, 39}});
  map.Paint({{9, 19}, {30, 21}, {15, 30}}, 3);
  // Candidate rows end at h - 11, here 29, so this dark row must neither form a second component
  // nor change.
  map.Paint(RowCells(0, 39, 30));  // row h - 10
  std::vector<uint8_t> expected = map.cells;
  for (int32_t x = 10; x <= 29; ++x)
    expected[size_t(20) * 40 + size_t(x)] = 0;
  ComponentSet* set = LabelComponents(map.cells.data(), map.w, map.h);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->componentCount, 1);
  const bizcard::Component& k = set->components[0];
  EXPECT_EQ(k.pixelCount, 20);
  EXPECT_EQ(std::vector<uint16_t>({k.left, k.top, k.right, k.bottom}),
            std::vector<uint16_t>({10, 20, 29, 20}));
  EXPECT_EQ(map.cells, expected);
  FreeComponentSet(set);
}

TEST_F(Labelling, SmallestMaps) {
  // The block runs from 10 to w - 11 and from 10 to h - 11: a side of 21 leaves index 10 alone, a
  // side of 20 leaves nothing. The delivered cases hold ten cells because fewer would give no set
  // whatever the size.
  const struct Case {
    int32_t w, h;
    Cells cells;
    bool delivered;
  } cases[] = {
      {40, 20, RowCells(10, 19, 10), false},  // h = 20: not read
      {40, 21, RowCells(10, 19, 10), true},   // h = 21: row 10 alone
      {20, 40, RowCells(10, 19, 15), false},  // w = 20: no column
      {21,
       40,
       {{10, 10},
        {10, 11},
        {10, 12},
        {10, 13},
        {10, 14},
        {10, 15},
        {10, 16},
        {10, 17},
        {10, 18},
        {10, 19}},
       true},               // w = 21: column 10 alone
      {40, 40, {}, false},  // nothing dark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    // The counters start afresh for each case, or the check for zero obtained blocks would see
    // those of a delivered case before it.
    bizcard::HeapResetStats();
    Map map(c.w, c.h);
    map.Paint(c.cells);
    const std::vector<uint8_t> before = map.cells;
    ComponentSet* set = LabelComponents(map.cells.data(), map.w, map.h);
    EXPECT_EQ(map.cells, before);
    if (c.delivered) {
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(set->componentCount, 1);
      EXPECT_EQ(set->pointCount, 10);
      FreeComponentSet(set);
    } else {
      EXPECT_EQ(set, nullptr);
      // With no dark cell in the block, the labelling gives up before its first request.
      EXPECT_EQ(bizcard::HeapGetStats().obtainedBlocks, 0);
    }
  }
  EXPECT_EQ(LabelComponents(nullptr, 40, 40), nullptr);
  FreeComponentSet(nullptr);
}

TEST_F(Labelling, EachWayOfGivingNoneLeavesItsMarks) {
  Cells groups;  // 8, 8 and 4 cells; the group of 4 is met last
  for (auto cell : RowCells(12, 19, 12))
    groups.push_back(cell);
  for (auto cell : RowCells(12, 19, 16))
    groups.push_back(cell);
  for (auto cell : RowCells(12, 15, 20))
    groups.push_back(cell);
  // Dark candidates are marked 3 before the first request, so the marks are there even when the
  // point array is refused. A cell goes from 3 to 0 when its component is walked. The three groups
  // have 20 cells and so a capacity of 2: the first 16 cells are walked to 0, and the third group
  // is turned away before any of its cells is touched, so those four stay 3.
  const struct Case {
    const char* name;
    Cells cells;
    long refuse;    // HeapRefuseNth, 0 for none
    size_t zeroed;  // the first this many cells of `cells` end as 0, the rest as 3
    // A refused request does not count as obtained: refusing the second leaves 1, refusing the
    // third leaves 2.
    long obtained;  // blocks obtained (and all released)
  } cases[] = {
      {"nine cells: capacity 0", RowCells(12, 20, 15), 0, 0, 2},
      {"three groups, capacity 2", groups, 0, 16, 2},
      {"point array refused", RowCells(12, 21, 15), 1, 0, 0},
      {"component array refused", RowCells(12, 21, 15), 2, 0, 1},
      {"set record refused", RowCells(12, 21, 15), 3, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bizcard::HeapResetStats();
    Map map(40, 40);
    map.Paint(c.cells);
    std::vector<uint8_t> expected = map.cells;
    // Cells must be listed in the order their components are met, because the index alone decides
    // between 0 and 3.
    for (size_t i = 0; i < c.cells.size(); ++i) {
      expected[size_t(c.cells[i].second) * 40 + size_t(c.cells[i].first)] = i < c.zeroed ? 0 : 3;
    }
    bizcard::HeapRefuseNth(c.refuse);
    EXPECT_EQ(LabelComponents(map.cells.data(), map.w, map.h), nullptr);
    bizcard::HeapRefuseNth(0);
    EXPECT_EQ(map.cells, expected);
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(stats.obtainedBlocks, c.obtained);
    EXPECT_EQ(stats.releasedBlocks, c.obtained);
    EXPECT_EQ(stats.liveBytes, 0u);
  }
}

// One component record for every 10 cells: a map with more components than that gives none.
// The figures are literal, so that a changed constant fails here.
TEST_F(Labelling, OneRecordForEveryTenCells) {
  // Capacity is the cell count of the whole map divided by 10 and rounded down, not a minimum size
  // per component: 19 cells give one record for two components, so no set comes back although the
  // first component has ten cells.
  const struct Case {
    const char* name;
    Cells cells;
    int32_t components;  // expected, or 0 for no set
  } cases[] = {
      {"10 cells, 1 component", RowCells(12, 21, 15), 1},
      {"9 cells, 1 component", RowCells(12, 20, 15), 0},
      {"20 cells, 2 components", Join(RowCells(12, 21, 15), RowCells(12, 21, 20)), 2},
      {"19 cells, 2 components", Join(RowCells(12, 21, 15), RowCells(12, 20, 20)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bizcard::HeapResetStats();
    Map map(40, 40);
    map.Paint(c.cells);
    ComponentSet* set = LabelComponents(map.cells.data(), map.w, map.h);
    if (c.components == 0) {
      EXPECT_EQ(set, nullptr);
    } else {
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(set->componentCount, c.components);
      EXPECT_EQ(set->pointCount, int32_t(c.cells.size()));
      EXPECT_EQ(bizcard::ComponentCapacity(set->pointCount), c.components);
      FreeComponentSet(set);
    }
    EXPECT_EQ(bizcard::HeapGetStats().liveBytes, 0u);
  }
}

// Random maps against a flood fill: the same components, in seed order, with the same boxes
// and cells; points of each component start at its seed and are all distinct.
TEST_F(Labelling, AgreesWithAFloodFillOnRandomMaps) {
  // The seed is fixed and the standard defines the sequence of mt19937, so each run gets the same
  // 60 maps. Adding or moving a draw changes the maps after it.
  std::mt19937 random(7);
  int delivered = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t w = 21 + int32_t(random() % 50);
    const int32_t h = 21 + int32_t(random() % 50);
    const uint32_t density = 5 + random() % 60;  // percent of dark cells
    Map map(w, h);
    for (auto& cell : map.cells)
      cell = (random() % 100 < density) ? uint8_t(random() % 128) : uint8_t(128 + random() % 128);
    std::vector<bizcard_test::ReferenceComponent> expected;
    const bool labelled = bizcard_test::ReferenceLabel(map.cells, w, h, &expected);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << w << " x " << h);
    ComponentSet* set = LabelComponents(map.cells.data(), w, h);
    if (!labelled) {
      EXPECT_EQ(set, nullptr);
      continue;
    }
    ASSERT_NE(set, nullptr);
    ++delivered;
    ASSERT_EQ(set->componentCount, int32_t(expected.size()));
    // Where the next component's points must start: after components of 12 and 30 cells, a third
    // starts at points + 42. The stretches follow one another without gaps.
    int32_t total = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const bizcard::Component& k = set->components[i];
      const auto& e = expected[i];
      EXPECT_EQ(std::vector<int32_t>({k.left, k.top, k.right, k.bottom}),
                std::vector<int32_t>({e.left, e.top, e.right, e.bottom}));
      EXPECT_EQ(k.points, set->points + total);
      Cells got = PointsOf(k);
      EXPECT_EQ(got.front(), e.cells.front());  // the seed
      Cells want = e.cells;
      // The two walks may visit cells in different orders, so the sorted lists are compared, after
      // the seed has been checked. Sorting keeps duplicates, so a cell listed twice would still
      // show.
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want);
      total += k.pixelCount;
    }
    EXPECT_EQ(set->pointCount, total);
    // No mark of 3 may be left in the block of a delivered map: dark cells have all been walked to
    // 0.
    for (int32_t y = 10; y <= h - 11; ++y)
      for (int32_t x = 10; x <= w - 11; ++x)
        EXPECT_TRUE(map.at(x, y) == 0 || map.at(x, y) >= 128);
    FreeComponentSet(set);
  }
  EXPECT_GT(delivered, 20);  // the maps must exercise the delivered path, not only refusals
}

}  // namespace
