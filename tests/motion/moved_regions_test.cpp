// moved_regions_test.cpp -- moved places joined into regions, kept, ordered and merged
#include "motion/moved_regions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bizcard {
namespace {

// Marks drawn as text: '#' a moved place, one string a row.
struct Marks {
  PlaceGrid grid;
  std::vector<uint8_t> moved;
  size_t runs = 0;
};

Marks Drawn(const std::vector<std::string>& rows) {
  Marks m{PlaceGrid{static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 4, 2},
          {}};
  for (const std::string& row : rows) {
    for (size_t j = 0; j < row.size(); ++j) {
      m.moved.push_back(row[j] == '#' ? 1 : 0);
      m.runs += row[j] == '#' && (j == 0 || row[j - 1] != '#') ? 1 : 0;
    }
  }
  return m;
}

RegionList Gather(const Marks& m, double minPlaces, std::vector<uint8_t>* picture = nullptr) {
  std::vector<uint8_t> work(RegionWorkBytes(m.runs) + 8);
  RegionList regions{};
  if (picture != nullptr) {
    picture->assign(m.moved.size(), 7);
  }
  GatherRegions(m.moved.data(), m.grid, m.runs, minPlaces, work.data(), &regions,
                picture != nullptr ? picture->data() : nullptr);
  return regions;
}

void ExpectBox(const MotionRegion& box, int32_t left, int32_t top, int32_t right, int32_t bottom,
               const std::string& what) {
  EXPECT_EQ(box.left, left) << what;
  EXPECT_EQ(box.top, top) << what;
  EXPECT_EQ(box.right, right) << what;
  EXPECT_EQ(box.bottom, bottom) << what;
}

TEST(MovedRegions, PlacesAtMostOnePlaceApartAreOneRegion) {
  // A staircase touching only at corners; a U whose arms join below, and a place one row
  // below it; an edge marked here and there, one place apart along and across; and a place
  // two places from everything else.
  const Marks m = Drawn({
      "#.......#.#......",
      ".#......#.#..#.#.",
      "..#.....###......",
      "...#.........#.#.",
      "..........#......",
      "................#",
      "......#..........",
  });
  const RegionList r = Gather(m, 0.0);
  ASSERT_EQ(r.count, 4);
  EXPECT_EQ(r.keptPlaces, 4u + 8u + 5u + 1u);
  ExpectBox(r.boxes[0], 8, 0, 11, 5, "the U and the place below it");
  ExpectBox(r.boxes[1], 13, 1, 17, 6, "the broken edge");
  ExpectBox(r.boxes[2], 0, 0, 4, 4, "the staircase");
  ExpectBox(r.boxes[3], 6, 6, 7, 7, "the place apart");
}

TEST(MovedRegions, EqualRegionsGoTopFirstThenLeft) {
  const Marks m = Drawn({
      "....##..##",
      "..........",
      "##........",
  });
  const RegionList r = Gather(m, 0.0);
  ASSERT_EQ(r.count, 3);
  ExpectBox(r.boxes[0], 4, 0, 6, 1, "first");
  ExpectBox(r.boxes[1], 8, 0, 10, 1, "second");
  ExpectBox(r.boxes[2], 0, 2, 2, 3, "third");
}

TEST(MovedRegions, SmallOnesAreDroppedAndThoseBeyondTheRoomMerged) {
  // Regions of 1 to 45 places in rows of their own, 3 rows apart: those of fewer than 5
  // places are dropped; of the 41 kept the 31 largest stand alone and the last holds the ten
  // smallest.
  std::vector<std::string> rows;
  for (int size = 1; size <= 45; ++size) {
    rows.push_back(std::string(static_cast<size_t>(size), '#') + std::string(50 - size, '.'));
    rows.push_back(std::string(50, '.'));
    rows.push_back(std::string(50, '.'));
  }
  const Marks m = Drawn(rows);
  const RegionList r = Gather(m, 5.0);
  ASSERT_EQ(r.count, kMaxMotionRegions);
  size_t kept = 0;
  for (int size = 5; size <= 45; ++size) {
    kept += static_cast<size_t>(size);
  }
  EXPECT_EQ(r.keptPlaces, kept);
  for (int32_t k = 0; k + 1 < kMaxMotionRegions; ++k) {
    const int32_t size = 45 - k;
    ExpectBox(r.boxes[k], 0, 3 * (size - 1), size, 3 * (size - 1) + 1, std::to_string(size));
  }
  // Sizes 5 to 14 merged: rows 12 to 39.
  ExpectBox(r.boxes[kMaxMotionRegions - 1], 0, 12, 14, 40, "the last");
}

TEST(MovedRegions, ACheckerboardIsOneRegionOfAsManyRunsAsMarks) {
  // The most runs a row can hold, all joined at their corners.
  std::vector<std::string> rows;
  for (int i = 0; i < 9; ++i) {
    std::string row;
    for (int j = 0; j < 11; ++j) {
      row += (i + j) % 2 == 0 ? '#' : '.';
    }
    rows.push_back(row);
  }
  const Marks m = Drawn(rows);
  EXPECT_EQ(m.runs, 50u);
  const RegionList r = Gather(m, 0.0);
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.keptPlaces, 50u);
  ExpectBox(r.boxes[0], 0, 0, 11, 9, "the board");
}

TEST(MovedRegions, ThePictureShowsKeptPlacesInWhiteAndDroppedInGrey) {
  const Marks m = Drawn({
      "###..#",
      "###...",
  });
  std::vector<uint8_t> picture;
  const RegionList r = Gather(m, 2.0, &picture);
  ASSERT_EQ(r.count, 1);
  const std::vector<uint8_t> expected = {255, 255, 255, 0, 0, 96, 255, 255, 255, 0, 0, 0};
  EXPECT_EQ(picture, expected);
  // No marks: no regions, a black picture.
  const Marks none = Drawn({"......", "......"});
  EXPECT_EQ(Gather(none, 0.0, &picture).count, 0);
  EXPECT_EQ(picture, std::vector<uint8_t>(12, 0));
}

}  // namespace
}  // namespace bizcard
