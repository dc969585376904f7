// moved_regions.cpp -- runs, their unions, the regions' sums, and the order they are given in
#include "moved_regions.h"

#include <algorithm>
#include <cstring>

#include "motion_tuning.h"

namespace bizcard {
namespace {

struct Run {
  int32_t row;
  int32_t start;
  int32_t end;     // one past the last place
  int32_t parent;  // index of a run of the same region, the root its own
};

// A region's figures, kept at its root run.
struct Tally {
  int64_t places;
  MotionRegion box;
};

constexpr uint8_t kKeptGrey = 255;
constexpr uint8_t kDroppedGrey = 96;

int32_t Root(Run* runs, int32_t at) {
  while (runs[at].parent != at) {
    runs[at].parent = runs[runs[at].parent].parent;  // halving the path as it goes
    at = runs[at].parent;
  }
  return at;
}

void Join(Run* runs, int32_t a, int32_t b) {
  a = Root(runs, a);
  b = Root(runs, b);
  if (a != b) {
    runs[std::max(a, b)].parent = std::min(a, b);
  }
}

// The first mark at or after `from`, or `end`: most rows hold few, so eight places at a time.
int32_t NextMark(const uint8_t* marks, int32_t from, int32_t end) {
  int32_t j = from;
  while (j + 8 <= end) {
    uint64_t word;
    std::memcpy(&word, marks + j, sizeof word);
    if (word != 0) {
      break;
    }
    j += 8;
  }
  while (j < end && marks[j] == 0) {
    ++j;
  }
  return j;
}

// Reads the runs row by row, joining each to the runs of the kRegionJoinGap + 1 rows above and
// the runs before it in its own row that lie within kRegionJoinGap places of it, a corner's
// reach included. Returns the runs read.
int32_t ReadRuns(const uint8_t* moved, const PlaceGrid& grid, Run* runs) {
  constexpr int32_t kGap = kRegionJoinGap;
  constexpr int32_t kRowsJoined = kGap + 1;
  const auto columns = static_cast<size_t>(grid.columns);
  int32_t count = 0;
  // The first run of each of the rows above within reach, the nearest row first; a row's runs
  // end where the next nearer row's begin (the current row's at `count`'s start).
  int32_t rowBegin[kRowsJoined + 1] = {};
  for (int32_t row = 0; row < grid.rows; ++row) {
    const uint8_t* marks = moved + static_cast<size_t>(row) * columns;
    const int32_t begin = count;
    // Per row above, the first run that may still reach a later run of this row.
    int32_t from[kRowsJoined];
    for (int32_t d = 0; d < kRowsJoined; ++d) {
      from[d] = row - 1 - d >= 0 ? rowBegin[d] : begin;
    }
    for (int32_t j = 0; j < grid.columns;) {
      if (marks[j] == 0) {
        j = NextMark(marks, j + 1, grid.columns);
        continue;
      }
      const int32_t start = j;
      while (j < grid.columns && marks[j] != 0) {
        ++j;
      }
      runs[count] = Run{row, start, j, count};
      for (int32_t d = 0; d < kRowsJoined && row - 1 - d >= 0; ++d) {
        const int32_t end = d == 0 ? begin : rowBegin[d - 1];
        // Runs that end before this one's reach are behind every later run too.
        while (from[d] < end && runs[from[d]].end + kGap < start) {
          ++from[d];
        }
        for (int32_t k = from[d]; k < end && runs[k].start <= j + kGap; ++k) {
          Join(runs, k, count);
        }
      }
      if (count > begin && runs[count - 1].end + kGap >= start) {
        Join(runs, count - 1, count);
      }
      ++count;
    }
    for (int32_t d = kRowsJoined; d > 0; --d) {
      rowBegin[d] = rowBegin[d - 1];
    }
    rowBegin[0] = begin;
  }
  return count;
}

// Largest first; among equals the one higher up, then further left, then the earlier root.
bool Before(const Tally* tallies, int32_t a, int32_t b) {
  const Tally& x = tallies[a];
  const Tally& y = tallies[b];
  if (x.places != y.places) {
    return x.places > y.places;
  }
  if (x.box.top != y.box.top) {
    return x.box.top < y.box.top;
  }
  if (x.box.left != y.box.left) {
    return x.box.left < y.box.left;
  }
  return a < b;
}

MotionRegion Union(const MotionRegion& a, const MotionRegion& b) {
  return MotionRegion{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

}  // namespace

size_t RegionWorkBytes(size_t runs) {
  return runs * (sizeof(Run) + sizeof(Tally) + sizeof(int32_t));
}

void GatherRegions(const uint8_t* moved, const PlaceGrid& grid, size_t runCount, double minPlaces,
                   void* work, RegionList* regions, uint8_t* picture) {
  regions->count = 0;
  regions->keptPlaces = 0;
  if (picture != nullptr) {
    std::memset(picture, 0, PlaceCount(grid));
  }
  if (runCount == 0) {
    return;
  }
  auto* tallies = static_cast<Tally*>(work);
  auto* runs = reinterpret_cast<Run*>(tallies + runCount);
  auto* order = reinterpret_cast<int32_t*>(runs + runCount);
  const int32_t count = ReadRuns(moved, grid, runs);

  for (int32_t i = 0; i < count; ++i) {
    const Run& run = runs[i];
    const int32_t root = Root(runs, i);
    const MotionRegion box{run.start, run.row, run.end, run.row + 1};
    Tally& t = tallies[root];
    if (root == i) {
      t = Tally{0, box};
    }
    t.places += run.end - run.start;
    t.box = Union(t.box, box);
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (runs[i].parent == i && static_cast<double>(tallies[i].places) >= minPlaces) {
      order[kept++] = i;
    }
  }
  const int32_t shown = std::min(kept, kMaxMotionRegions);
  std::partial_sort(order, order + shown, order + kept,
                    [tallies](int32_t a, int32_t b) { return Before(tallies, a, b); });
  for (int32_t k = 0; k < kept; ++k) {
    const Tally& t = tallies[order[k]];
    regions->keptPlaces += static_cast<size_t>(t.places);
    if (k < shown) {
      regions->boxes[k] = t.box;
    } else {
      regions->boxes[shown - 1] = Union(regions->boxes[shown - 1], t.box);
    }
  }
  regions->count = shown;

  if (picture != nullptr) {
    // The roots kept are marked in their tallies, which are not read again.
    for (int32_t k = 0; k < kept; ++k) {
      tallies[order[k]].places = -1;  // marks the roots kept
    }
    const auto columns = static_cast<size_t>(grid.columns);
    for (int32_t i = 0; i < count; ++i) {
      const Run& run = runs[i];
      const uint8_t grey = tallies[Root(runs, i)].places < 0 ? kKeptGrey : kDroppedGrey;
      std::memset(picture + static_cast<size_t>(run.row) * columns + run.start, grey,
                  static_cast<size_t>(run.end - run.start));
    }
  }
}

}  // namespace bizcard
