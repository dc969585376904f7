// edge_threshold_test.cpp -- the contrast test and its limits, histogram smoothing, the
// fifth-largest bin, the threshold selection on the worked examples, the merging and flank
// search limits, and the even-entry rule that turns the chosen bin into T.
//
// Limits are written as literal figures, not as the named constants, so that a changed
// constant fails here.
#include "presence/edge_threshold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "reference/reference_presence.h"

namespace {

using Table = std::vector<int32_t>;

struct Fill {
  int32_t from, to, value;  // bins from..to inclusive
};

Table Histogram(std::initializer_list<Fill> fills) {
  Table table(256, 0);
  for (const Fill& f : fills) {
    for (int32_t b = f.from; b <= f.to; ++b)
      table[b] = f.value;
  }
  return table;
}

// The contrast test's three limits: a span of more than 60, the strongest 5 % of the
// differences as the tail, and a tail that begins at least span / 16 above the first bin.
TEST(EdgeContrast, Limits) {
  const struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> bins;  // (bin, count)
    bool passed;
    int32_t first, last, t;
  } cases[] = {
      {"empty", {}, false, -1, -1, -1},
      {"only bin 0 (uniform grey)", {{0, 5000}}, false, -1, -1, -1},
      {"only bin 255", {{255, 10}}, false, -1, -1, -1},
      {"span 60", {{0, 100}, {60, 100}}, false, 0, 60, 60},
      {"span 61", {{0, 100}, {61, 100}}, true, 0, 61, 61},
      {"weak tail reaches the bottom", {{0, 1000}, {200, 10}}, false, 0, 200, 0},
      // 100 of 2000 is 5 %, not more: the tail runs on down to bin 0.
      {"tail of exactly 5 %", {{0, 1900}, {100, 100}}, false, 0, 100, 0},
      {"tail one count above 5 %", {{0, 1899}, {100, 101}}, true, 0, 100, 100},
      {"t at first + span / 16", {{0, 1000}, {10, 100}, {160, 1}}, true, 0, 160, 10},
      {"t one below", {{0, 1000}, {9, 100}, {160, 1}}, false, 0, 160, 9},
      {"first above 0", {{40, 500}, {120, 100}}, true, 40, 120, 120},
      // The tail sum times 100 passes 2^31 before the 5 % is met in 32 bits.
      {"wide-frame totals", {{0, 5000000}, {100, 25000000}, {200, 1}}, true, 0, 200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> histogram(256, 0);
    int32_t total = 0;
    for (auto [bin, count] : c.bins) {
      histogram[bin] = count;
      total += count;
    }
    const bizcard::EdgeContrast contrast = bizcard::TestEdgeContrast(histogram.data());
    EXPECT_EQ(contrast.passed, c.passed);
    EXPECT_EQ(contrast.total, total);
    EXPECT_EQ(contrast.first, c.first);
    EXPECT_EQ(contrast.last, c.last);
    EXPECT_EQ(contrast.t, c.t);
    EXPECT_EQ(contrast.span, c.first < 0 ? -1 : c.last - c.first);
  }
}

struct SelectionCase {
  const char* name;
  Table edge;
  Table walk;  // before merging; empty when not checked
  Table list;  // final
  int32_t result;
  int32_t threshold;  // T after the even-entry rule
};

std::vector<SelectionCase> SelectionCases() {
  return {
      {"all zero", Table(256, 0), {0, 255}, {252, 255}, 0, 252},
      {"every bin 600", Table(256, 600), {0, 255}, {0, 255}, 5, 6},
      {"plateau 20..40", Histogram({{20, 40, 600}}), {0, 30, 255}, {19, 30, 41}, 41, 19},
      {"low peak 3..8", Histogram({{3, 8, 600}}), {0, 6, 255}, {0, 6, 9}, 9, 9},
      {"high peak 240..250",
       Histogram({{240, 250, 600}}),
       {0, 245, 255},
       {239, 245, 255},
       250,
       239},
      {"one valley",
       Histogram({{10, 30, 600}, {80, 100, 300}}),
       {0, 18, 55, 93, 255},
       {0, 18, 55, 93, 255},
       55,
       56},
      // Four entries hold a valley: T is v + 1, not the even entry v itself.
      {"one valley, rising to the end",
       Histogram({{20, 40, 600}, {60, 254, 900}}),
       {0, 28, 50, 255},
       {0, 28, 50, 255},
       50,
       51},
      {"two valleys",
       Histogram({{10, 30, 600}, {70, 90, 480}, {150, 170, 360}}),
       {0, 18, 50, 80, 120, 163, 255},
       {0, 18, 50, 80, 120, 163, 255},
       50,
       51},
      {"valley close to the next peak",
       Histogram({{20, 40, 600}, {45, 52, 660}}),
       {0, 28, 42, 51, 255},
       {44, 51, 54},
       44,
       44},
      {"valley close to the previous peak",
       Histogram({{30, 37, 660}, {42, 62, 600}}),
       {0, 31, 40, 55, 255},
       {28, 31, 38},
       38,
       28},
  };
}

TEST(EdgeThreshold, WorkedExamples) {
  for (const SelectionCase& c : SelectionCases()) {
    SCOPED_TRACE(c.name);
    Table scaled(256, 0), points(256, 0);
    int32_t count = 0;
    const int32_t result =
        bizcard::SelectEdgeThreshold(c.edge.data(), scaled.data(), points.data(), &count);
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(count, int32_t(c.list.size()));
    EXPECT_EQ(Table(points.begin(), points.begin() + count), c.list);
    // Whatever the caller's tables hold, the selection is the same; a list of two entries
    // leaves the entry past it alone.
    Table dirtyScaled(256, 77), dirtyPoints(256, 77);
    int32_t dirtyCount = -1;
    EXPECT_EQ(bizcard::SelectEdgeThreshold(c.edge.data(), dirtyScaled.data(), dirtyPoints.data(),
                                           &dirtyCount),
              c.result);
    EXPECT_EQ(dirtyScaled, scaled);
    ASSERT_EQ(dirtyCount, count);
    EXPECT_EQ(Table(dirtyPoints.begin(), dirtyPoints.begin() + count), c.list);
    if (count == 2) {
      EXPECT_EQ(dirtyPoints[2], 77);
    }
    // The steps one by one agree with the whole.
    Table scaled2(256, 0), walk(256, 0);
    bizcard::ScaleEdgeHistogram(c.edge.data(), scaled2.data());
    EXPECT_EQ(scaled2, scaled);
    const int32_t n = bizcard::TraceTurningPoints(scaled2.data(), walk.data());
    EXPECT_EQ(Table(walk.begin(), walk.begin() + n), c.walk);
    // And so does the reference model.
    const bizcard_test::ReferenceThreshold reference = bizcard_test::ReferenceSelect(c.edge);
    EXPECT_EQ(reference.list, c.list);
    EXPECT_EQ(reference.result, c.result);
    EXPECT_EQ(reference.scaled, scaled);
    // The even-entry rule on top; the list comes with it, its unused entries 0.
    const bizcard::EdgeThreshold t = bizcard::ResolveEdgeThreshold(c.edge.data());
    EXPECT_EQ(t.selected, c.result);
    EXPECT_EQ(t.threshold, c.threshold);
    ASSERT_EQ(t.pointCount, count);
    EXPECT_EQ(Table(t.points, t.points + count), c.list);
    if (count == 2) {
      EXPECT_EQ(t.points[2], 0);
    }
  }
}

TEST(EdgeThreshold, ScaledShapesOfTheExamples) {
  Table scaled(256, 0);
  EXPECT_EQ(bizcard::ScaleEdgeHistogram(Table(256, 600).data(), scaled.data()), 6);
  Table expected(256, 100);
  expected[0] = expected[255] = 0;
  EXPECT_EQ(scaled, expected);

  bizcard::ScaleEdgeHistogram(Histogram({{20, 40, 600}, {45, 52, 660}}).data(), scaled.data());
  for (int32_t b = 20; b <= 35; ++b)
    EXPECT_EQ(scaled[b], 100) << b;
  EXPECT_EQ(scaled[42], 30);
  for (int32_t b = 50; b <= 52; ++b)
    EXPECT_EQ(scaled[b], 110) << b;

  // The balance of the two-valley example at bin 50.
  bizcard::ScaleEdgeHistogram(Histogram({{10, 30, 600}, {70, 90, 480}, {150, 170, 360}}).data(),
                              scaled.data());
  const int32_t below = std::accumulate(scaled.begin(), scaled.begin() + 50, 0);
  const int32_t above = std::accumulate(scaled.begin() + 50, scaled.end(), 0);
  EXPECT_EQ(std::abs(below - above), 831);
}

TEST(EdgeThreshold, ScaleDivisorFollowsTheFifthLargestBin) {
  const struct {
    Table edge;
    int32_t divisor;
  } cases[] = {
      {Histogram({{100, 120, 119}}), 1},  // a flat plateau survives smoothing
      {Histogram({{100, 120, 120}}), 2}, {Histogram({{100, 120, 239}}), 2},
      {Histogram({{100, 120, 240}}), 3}, {Histogram({{50, 50, 1000}}), 1},  // fewer than five bins
  };
  for (const auto& c : cases) {
    Table scaled(256, 0);
    EXPECT_EQ(bizcard::ScaleEdgeHistogram(c.edge.data(), scaled.data()), c.divisor);
    EXPECT_LE(*std::max_element(scaled.begin(), scaled.end()), 120);
  }
}

TEST(EdgeThreshold, SmoothingSpans) {
  std::mt19937 random(3);
  Table ones(256);
  for (auto& v : ones)
    v = int32_t(random() % 2);
  // One bin of 2 or more: nothing moves, whatever the number of passes.
  for (int32_t m : {1, 100, 254}) {
    Table values = ones;
    values[m] = 50;
    const Table before = values;
    bizcard::SmoothHistogram(values.data(), 5);
    EXPECT_EQ(values, before) << m;
  }
  // Two neighbours: bin m + 1 takes bin m's value, nothing else changes.
  for (int32_t passes : {1, 5}) {
    Table values = ones;
    values[60] = 40;
    values[61] = 9;
    Table expected = values;
    expected[61] = 40;
    bizcard::SmoothHistogram(values.data(), passes);
    EXPECT_EQ(values, expected) << passes;
  }
  // No bin of 2 or more: the span is the whole table, and bin 0 keeps its value.
  Table values = ones;
  values[0] = 1;
  bizcard::SmoothHistogram(values.data(), 3);
  EXPECT_EQ(values[0], 1);
  Table reference = ones;
  reference[0] = 1;
  bizcard_test::ReferenceSmooth(reference, 3);
  EXPECT_EQ(values, reference);
  Table untouched = ones;
  bizcard::SmoothHistogram(untouched.data(), 0);
  EXPECT_EQ(untouched, ones);
}

TEST(EdgeThreshold, SmoothingAgreesWithTheClosedFormOfAPass) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 200; ++trial) {
    Table values(256, 0);
    const int32_t lo = int32_t(random() % 256), hi = int32_t(random() % 256);
    for (int32_t b = std::min(lo, hi); b <= std::max(lo, hi); ++b) {
      values[b] = int32_t(random() % 1000);
    }
    Table reference = values;
    const int32_t passes = int32_t(random() % 6);
    bizcard::SmoothHistogram(values.data(), passes);
    bizcard_test::ReferenceSmooth(reference, passes);
    ASSERT_EQ(values, reference) << "trial " << trial;
  }
}

TEST(EdgeThreshold, NthLargestCountsEqualValuesSeparately) {
  Table values(256, 0);
  values[3] = values[70] = values[200] = 9;
  values[10] = 5;
  EXPECT_EQ(bizcard::NthLargestBin(values.data(), 0), 9);
  EXPECT_EQ(bizcard::NthLargestBin(values.data(), 1), 9);
  EXPECT_EQ(bizcard::NthLargestBin(values.data(), 3), 9);
  EXPECT_EQ(bizcard::NthLargestBin(values.data(), 4), 5);
  EXPECT_EQ(bizcard::NthLargestBin(values.data(), 5), 0);
  EXPECT_EQ(bizcard::NthLargestBin(values.data(), 256), 0);
}

// Hand-made scaled tables for the flank searches.
TEST(EdgeThreshold, FlankSearchesNearTheEndsOfTheTable) {
  {
    // The left search jumps to j + 2 = 4, below 5, and stops there; entry 0 stays.
    Table s(256, 0);
    s[2] = 5;
    s[7] = 20;
    s[9] = 20;
    s[10] = 40;
    s[11] = 80;
    s[12] = 100;
    Table points = {0, 12, 255};
    points.resize(256, 0);
    const bizcard::PeakFlanks flanks = bizcard::SearchPeakFlanks(s.data(), points.data(), 3);
    EXPECT_EQ(flanks.left, 4);
    EXPECT_EQ(points[0], 0);
  }
  {
    // Windows that would reach past bin 0 and bin 255 see no rise beyond the table.
    Table s(256, 0);
    for (int32_t b = 0; b <= 7; ++b)
      s[b] = b;  // rising towards the peak: no rise downwards
    s[8] = 30;
    s[9] = 30;
    s[10] = 60;
    s[11] = 100;
    s[12] = 110;
    Table points = {0, 12, 255};
    points.resize(256, 0);
    bizcard::PeakFlanks flanks = bizcard::SearchPeakFlanks(s.data(), points.data(), 3);
    EXPECT_EQ(flanks.left, 9);
    EXPECT_EQ(points[0], 9);

    Table r(256, 0);
    for (int32_t b = 235; b <= 242; ++b)
      r[b] = 100;
    r[243] = 50;
    r[244] = 50;
    r[245] = 40;
    for (int32_t b = 246; b <= 255; ++b)
      r[b] = 255 - b;  // falling to the end: no rise
    points = {0, 240, 255};
    points.resize(256, 0);
    flanks = bizcard::SearchPeakFlanks(r.data(), points.data(), 3);
    EXPECT_EQ(flanks.right, 243);
    EXPECT_EQ(points[2], 243);
  }
}

// The flank searches' limits, each at the limit and one step past it. Scaled tables are
// built from (from, to, height) fills; the list is {0, peak, 255} unless said otherwise.
TEST(EdgeThreshold, FlankSearchLimits) {
  const struct Case {
    const char* name;
    Table scaled;
    Table list;
    int32_t left, right;     // the flanks found
    int32_t entry0, entry2;  // points[0] and points[2] afterwards
  } cases[] = {
      // A peak below bin 10 has no left flank to search: entry 0 is the left flank.
      {"peak at 9: no left search", Histogram({}), {0, 9, 255}, 0, 12, 0, 12},
      {"peak at 10: left search from 7", Histogram({}), {0, 10, 255}, 7, 13, 7, 13},
      // The left search ends at bin 5; entry 0 moves only to a bin above it.
      {"left search runs down to 5", Histogram({{5, 7, 100}}), {0, 10, 255}, 5, 13, 0, 13},
      {"left search stops at 6", Histogram({{7, 7, 100}}), {0, 10, 255}, 6, 13, 6, 13},
      // A bin above 60 belongs to the peak and is passed; one of 60 is looked ahead of, and
      // here a rise 7 bins further out moves it down to 32.
      {"left bin of 60 is a candidate",
       Histogram({{38, 40, 100}, {35, 37, 60}, {31, 34, 20}, {30, 30, 30}}),
       {0, 40, 255},
       32,
       43,
       32,
       43},
      {"left bin of 61 is passed",
       Histogram({{38, 40, 100}, {35, 37, 61}, {31, 34, 20}, {30, 30, 30}}),
       {0, 40, 255},
       34,
       43,
       34,
       43},
      // A candidate below 60 ends the left search; one of exactly 60 goes on down.
      {"left plateau of 59 ends at once", Histogram({{20, 40, 59}}), {0, 40, 255}, 37, 43, 37, 43},
      {"left plateau of 60 is left behind",
       Histogram({{20, 40, 60}}),
       {0, 40, 255},
       19,
       43,
       19,
       43},
      // A rise in the look-ahead window moves the candidate only past a drop of more than 10.
      {"left drop of 11 moves the candidate",
       Histogram({{38, 40, 100}, {35, 37, 50}, {31, 34, 30}, {30, 30, 39}}),
       {0, 40, 255},
       32,
       43,
       32,
       43},
      {"left drop of 10 leaves it",
       Histogram({{38, 40, 100}, {35, 37, 50}, {31, 34, 30}, {30, 30, 40}}),
       {0, 40, 255},
       37,
       43,
       37,
       43},
      // A peak above bin 245 has no right flank to search: entry 2 is the right flank.
      {"peak at 245: right search from 248", Histogram({}), {0, 245, 255}, 242, 248, 242, 248},
      {"peak at 246: no right search", Histogram({}), {0, 246, 255}, 243, 255, 243, 255},
      // The right search ends at bin 250; entry 2 moves only to a bin below it.
      {"right search runs up to 250",
       Histogram({{248, 250, 100}}),
       {0, 245, 255},
       242,
       250,
       242,
       255},
      {"right search stops at 249",
       Histogram({{248, 248, 100}}),
       {0, 245, 255},
       242,
       249,
       242,
       249},
      // On the right, a bin of 60 or less ends the search; one of 61 is passed.
      {"right bin of 60 ends the search",
       Histogram({{100, 102, 100}, {103, 110, 60}}),
       {0, 100, 255},
       97,
       103,
       97,
       103},
      {"right bin of 61 is passed",
       Histogram({{100, 102, 100}, {103, 110, 61}}),
       {0, 100, 255},
       97,
       111,
       97,
       111},
      {"right drop of 11 moves the candidate",
       Histogram({{100, 102, 100}, {103, 103, 50}, {104, 109, 30}, {110, 110, 39}}),
       {0, 100, 255},
       97,
       108,
       97,
       108},
      {"right drop of 10 leaves it",
       Histogram({{100, 102, 100}, {103, 103, 50}, {104, 109, 30}, {110, 110, 40}}),
       {0, 100, 255},
       97,
       103,
       97,
       103},
      // A list of two ends at its peak: no right flank, and the entry past it is not touched.
      {"two entries", Histogram({}), {0, 255}, 252, 0, 252, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table points = c.list;
    points.resize(256, 77);
    const bizcard::PeakFlanks flanks =
        bizcard::SearchPeakFlanks(c.scaled.data(), points.data(), int32_t(c.list.size()));
    EXPECT_EQ(flanks.left, c.left);
    EXPECT_EQ(flanks.right, c.right);
    EXPECT_EQ(points[0], c.entry0);
    EXPECT_EQ(points[2], c.entry2);
    EXPECT_EQ(points[1], c.list[1]);
  }
}

// A valley merges with a neighbouring peak fewer than 10 bins away, or less than 5 away in
// height. The lists are hand-made: merging reads the scaled table only at their entries.
TEST(EdgeThreshold, MergeLimits) {
  const struct Case {
    const char* name;
    Table list;  // 0, peak, valley, peak, 255
    int32_t valleyHeight;
    Table merged;
  } cases[] = {
      {"10 bins after the peak", {0, 50, 60, 100, 255}, 20, {0, 50, 60, 100, 255}},
      {"9 bins after the peak", {0, 50, 59, 100, 255}, 20, {0, 100, 255}},
      {"10 bins before the peak", {0, 20, 60, 70, 255}, 20, {0, 20, 60, 70, 255}},
      {"9 bins before the peak", {0, 20, 60, 69, 255}, 20, {0, 20, 255}},
      {"5 below both peaks", {0, 50, 80, 120, 255}, 95, {0, 50, 80, 120, 255}},
      {"4 below both peaks", {0, 50, 80, 120, 255}, 96, {0, 120, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table scaled(256, 0);
    scaled[c.list[1]] = scaled[c.list[3]] = 100;
    scaled[c.list[2]] = c.valleyHeight;
    Table points = c.list;
    points.resize(256, 0);
    const int32_t count = bizcard::MergeTurningPoints(scaled.data(), points.data(), 5);
    EXPECT_EQ(Table(points.begin(), points.begin() + count), c.merged);
  }
}

TEST(EdgeThreshold, AgreesWithTheReferenceOnRandomHistograms) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 500; ++trial) {
    Table edge(256, 0);
    const int bumps = 1 + int(random() % 5);
    for (int k = 0; k < bumps; ++k) {
      const int32_t centre = int32_t(random() % 256), width = 1 + int32_t(random() % 40);
      const int32_t height = int32_t(random() % 5000);
      for (int32_t b = std::max(0, centre - width); b <= std::min(255, centre + width); ++b) {
        edge[b] += height - height * std::abs(b - centre) / (width + 1) + int32_t(random() % 50);
      }
    }
    Table scaled(256, 0), points(256, 0);
    int32_t count = 0;
    const int32_t result =
        bizcard::SelectEdgeThreshold(edge.data(), scaled.data(), points.data(), &count);
    const bizcard_test::ReferenceThreshold reference = bizcard_test::ReferenceSelect(edge);
    ASSERT_EQ(Table(points.begin(), points.begin() + count), reference.list) << trial;
    ASSERT_EQ(result, reference.result) << trial;
  }
}

}  // namespace
