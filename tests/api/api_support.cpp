// api_support.cpp -- frames, layouts and runs for the tests of the analysis API
#include "api/api_support.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "compare/block_pairs.h"
#include "presence/presence_scenes.h"
#include "robust/robust_frames.h"
#include "test_support.h"

namespace bizcard_api_test {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new layout. The "?" is reached only by a value outside the enumeration.
const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::kPacked:
      return "packed";
    case Layout::kPadOne:
      return "stride width + 1";
    case Layout::kPad64:
      return "stride width + 64";
    case Layout::kSubRectangle:
      return "sub-rectangle";
    case Layout::kBottomUp:
      return "bottom-up";
    case Layout::kBottomUpPadded:
      return "bottom-up, stride -(width + 3)";
    case Layout::kYuyv:
      return "YUYV luma";
    case Layout::kUyvy:
      return "UYVY luma";
  }
  return "?";
}

// Picks the layout's figures, sizes the storage, fills it with noise and then copies the image in
// row by row. What is kept is an offset and not a pointer, so frame() works out the address from
// the storage as it is at that time.
LaidOut::LaidOut(const Grey& grey, Layout layout, uint32_t seed)
    : width_(grey.width), height_(grey.height) {
  // Both must be at least 1: the size below uses H - 1 and W - 1, which would wrap round for 0 in
  // an unsigned type.
  const auto W = static_cast<size_t>(grey.width);
  const auto H = static_cast<size_t>(grey.height);
  size_t pitch = W;  // bytes from a row to the next in memory
  size_t step = 1;   // bytes from a pixel to the next
  size_t lead = 0;   // bytes before a row's first pixel (the U of UYVY)
  size_t left = 0;   // the sub-rectangle's first column and row in the larger image
  size_t top = 0;
  size_t below = 0;  // image rows under the sub-rectangle
  bool bottomUp = false;
  switch (layout) {
    case Layout::kPacked:
      break;
    case Layout::kPadOne:
      pitch = W + 1;
      break;
    case Layout::kPad64:
      pitch = W + 64;
      break;
    case Layout::kSubRectangle:
      left = 13;
      top = 7;
      below = 11;
      // 13 columns to the left and 29 to the right: for a width of 640 the pitch is 682, and the
      // first pixel lies at 7 * 682 + 13 = 4787.
      pitch = W + left + 29;
      break;
    case Layout::kBottomUp:
      bottomUp = true;
      break;
    case Layout::kBottomUpPadded:
      bottomUp = true;
      pitch = W + 3;
      break;
    case Layout::kYuyv:
      // Luma is every second byte, starting with the first, and the chroma bytes between keep
      // their noise.
      step = 2;
      pitch = 2 * W;
      break;
    case Layout::kUyvy:
      step = 2;
      pitch = 2 * W;
      // Here the chroma byte comes first, so luma sits at the odd bytes and every row starts one
      // byte later.
      lead = 1;
      break;
  }
  // The sub-rectangle lies in a whole image; every other layout gets storage that ends at
  // its last pixel, so that a read past the frame leaves the block.
  const size_t bytes = layout == Layout::kSubRectangle
                           ? pitch * (top + H + below)
                           : lead + (H - 1) * pitch + (W - 1) * step + 1;
  // A fixed seed gives the same bytes on every run and platform, as the standard fixes the output
  // of mt19937.
  std::mt19937 random(seed);
  // For 640 x 960 in YUYV this is 959 * 1280 + 639 * 2 + 1 = 1228799 bytes, one less than 960
  // whole rows: the chroma byte after the last luma byte is missing.
  storage_.resize(bytes);
  for (auto& byte : storage_) {
    // Noise goes everywhere before the pixels are laid over it, so a read of padding or chroma
    // gives wrong values and not harmless zeros. The shift keeps the top 8 of 32 bits.
    byte = static_cast<uint8_t>(random() >> 24);
  }
  // Takes a row as counted in memory, not in the image. The two differ in the bottom-up layouts.
  auto rowStart = [&](size_t memoryRow) { return (top + memoryRow) * pitch + lead + left * step; };
  for (size_t r = 0; r < H; ++r) {
    // Bottom-up, image row 0 goes to the last row in memory and image row H - 1 to the first.
    uint8_t* row = storage_.data() + rowStart(bottomUp ? H - 1 - r : r);
    for (size_t c = 0; c < W; ++c) {
      row[c * step] = grey.pixels[r * W + c];
    }
  }
  // The frame starts at image row 0, wherever that lies. Bottom-up with padding, 640 x 960, has a
  // pitch of 643, so the offset is 959 * 643 = 616637 and each stride of -643 leads one row back
  // towards the start.
  offset_ = rowStart(bottomUp ? H - 1 : 0);
  // The cast comes before the minus sign, because negating a size_t would wrap to a huge positive
  // number.
  stride_ = bottomUp ? -static_cast<ptrdiff_t>(pitch) : static_cast<ptrdiff_t>(pitch);
  step_ = static_cast<int>(step);
}

// The frame borrows the storage: it is valid only while this object lives and its bytes stay where
// they are.
bizcard_frame LaidOut::frame() const {
  bizcard_frame frame;
  frame.pixels = storage_.data() + offset_;
  frame.width = width_;
  frame.height = height_;
  frame.stride = stride_;
  frame.step = step_;
  return frame;
}

PresenceRun RunPresence(const bizcard_frame& frame, const char* dumpDirectory, size_t capacity) {
  PresenceRun run{};
  // Sized before the pointer is taken, since a later resize could move the array away from under
  // the record.
  run.boxes.resize(capacity);
  bizcard_presence_result_init(&run.result);
  // Without capacity the record gets a null pointer, so that "no array" is really tested and not
  // an empty vector's address.
  run.result.boxes = capacity > 0 ? run.boxes.data() : nullptr;
  run.result.box_capacity = capacity;
  bizcard_options options;
  bizcard_options_init(&options);
  options.dump_directory = dumpDirectory;
  run.status = bizcard_presence(&frame, &options, &run.result);
  // A count above the capacity fails the test here, and the min below keeps that wrong count from
  // growing the array with boxes nobody wrote.
  EXPECT_LE(run.result.boxes_written, capacity);
  // From here on boxes.size() is the number of boxes written, which the comparisons of two runs
  // rely on.
  run.boxes.resize(std::min(run.result.boxes_written, capacity));
  run.result.boxes = nullptr;  // the array has moved on
  return run;
}

// Sends both kinds of comparison through the same set-up, so their runs differ only in the
// function called. A null directory asks for no dumps.
CompareRun RunCompare(Comparison comparison, const bizcard_frame& current,
                      const bizcard_frame& previous, const char* dumpDirectory) {
  CompareRun run{};
  bizcard_compare_result_init(&run.result);
  bizcard_options options;
  bizcard_options_init(&options);
  options.dump_directory = dumpDirectory;
  run.status = comparison == Comparison::kChange
                   ? bizcard_change(&current, &previous, &options, &run.result)
                   : bizcard_still(&current, &previous, &options, &run.result);
  return run;
}

// Expects variables called actual, expected and what where it is used, and prints the field's own
// text on failure. It ends without a semicolon, so a caller can stream more behind it, as the
// turning points do with their index.
#define BIZCARD_EXPECT_SAME(field) \
  EXPECT_EQ(actual.result.field, expected.result.field) << what << ": " #field

// What both kinds of result record hold: the status, the answer, the outcome and the geometry.
template <class Run>
void ExpectSameCommon(const Run& actual, const Run& expected, const std::string& what) {
  // This is the value the call returned. The next line compares the one stored in the record.
  EXPECT_EQ(actual.status, expected.status) << what;
  BIZCARD_EXPECT_SAME(status);
  BIZCARD_EXPECT_SAME(answer);
  BIZCARD_EXPECT_SAME(outcome);
  BIZCARD_EXPECT_SAME(geometry.frame_width);
  BIZCARD_EXPECT_SAME(geometry.frame_height);
  BIZCARD_EXPECT_SAME(geometry.band_top);
  BIZCARD_EXPECT_SAME(geometry.band_rows);
  BIZCARD_EXPECT_SAME(geometry.grid_width);
  BIZCARD_EXPECT_SAME(geometry.grid_height);
}

// Kept apart from the common fields because a run with dumps is often compared with one without,
// where these counts rightly differ.
template <class Run>
void ExpectSameDumpCounts(const Run& actual, const Run& expected, const std::string& what) {
  BIZCARD_EXPECT_SAME(dumps_written);
  BIZCARD_EXPECT_SAME(dumps_failed);
  BIZCARD_EXPECT_SAME(dump_failure);
}

void ExpectSamePresence(const PresenceRun& actual, const PresenceRun& expected, bool dumpCounts,
                        const std::string& what) {
  ExpectSameCommon(actual, expected, what);
  BIZCARD_EXPECT_SAME(histogram_total);
  BIZCARD_EXPECT_SAME(contrast_first);
  BIZCARD_EXPECT_SAME(contrast_last);
  BIZCARD_EXPECT_SAME(contrast_tail);
  BIZCARD_EXPECT_SAME(contrast_span);
  BIZCARD_EXPECT_SAME(contrast_needed);
  BIZCARD_EXPECT_SAME(selected_bin);
  BIZCARD_EXPECT_SAME(threshold);
  BIZCARD_EXPECT_SAME(turning_point_count);
  // Compares the whole array, also past turning_point_count, so unused entries must agree as well.
  for (size_t i = 0; i < BIZCARD_TURNING_POINTS; ++i) {
    BIZCARD_EXPECT_SAME(turning_points[i]) << " " << i;
  }
  BIZCARD_EXPECT_SAME(component_count);
  BIZCARD_EXPECT_SAME(boxes_written);
  BIZCARD_EXPECT_SAME(accepted_count);
  BIZCARD_EXPECT_SAME(accepted_area);
  BIZCARD_EXPECT_SAME(inner_area);
  if (dumpCounts) {
    ExpectSameDumpCounts(actual, expected, what);
  }
  // Stops here on a difference, since the loop below uses one size to index both arrays.
  ASSERT_EQ(actual.boxes.size(), expected.boxes.size()) << what;
  for (size_t i = 0; i < actual.boxes.size(); ++i) {
    const bizcard_box& a = actual.boxes[i];
    const bizcard_box& e = expected.boxes[i];
    // Gathering the fields into vectors prints a whole box on failure and leaves any padding in
    // the struct out of the comparison.
    EXPECT_EQ(
        std::vector<int>({a.left, a.top, a.right, a.bottom, a.cell_count, a.accepted, a.screening}),
        std::vector<int>({e.left, e.top, e.right, e.bottom, e.cell_count, e.accepted, e.screening}))
        << what << ": box " << i;
  }
}

void ExpectSameCompare(const CompareRun& actual, const CompareRun& expected, bool dumpCounts,
                       const std::string& what) {
  ExpectSameCommon(actual, expected, what);
  // The window comes before the counts: if it differs, differing counts below are only a
  // consequence.
  BIZCARD_EXPECT_SAME(first_row);
  BIZCARD_EXPECT_SAME(last_row);
  BIZCARD_EXPECT_SAME(first_column);
  BIZCARD_EXPECT_SAME(last_column);
  BIZCARD_EXPECT_SAME(changed);
  BIZCARD_EXPECT_SAME(compared);
  if (dumpCounts) {
    ExpectSameDumpCounts(actual, expected, what);
  }
}

#undef BIZCARD_EXPECT_SAME

// Maps each file name to its bytes. An empty directory gives an empty map, so two runs without
// files compare equal.
Files ReadFiles(const fs::path& dir) {
  Files files;
  for (const std::string& name : bizcard_test::ListFiles(dir)) {
    files[name] = bizcard_test::ReadFile(dir / name);
  }
  return files;
}

void ExpectSameFiles(const Files& actual, const Files& expected, const std::string& what) {
  std::vector<std::string> actualNames;
  std::vector<std::string> expectedNames;
  for (const auto& [name, bytes] : actual) {
    actualNames.push_back(name);
  }
  for (const auto& [name, bytes] : expected) {
    expectedNames.push_back(name);
  }
  // Shows missing or extra files by name, and stops there so that the lookup with at() below
  // cannot throw for a name that actual lacks.
  ASSERT_EQ(actualNames, expectedNames) << what;
  for (const auto& [name, bytes] : expected) {
    // Not EXPECT_EQ: a megabyte of differing bytes helps nobody.
    EXPECT_TRUE(actual.at(name) == bytes) << what << ": " << name << " differs";
  }
}

// ---------------------------------------------------------------------------------------

namespace {

Grey Scene(int32_t W, int32_t H, uint32_t seed, int32_t noise,
           const std::vector<bizcard_test::SceneShape>& shapes) {
  return Grey{W, H, bizcard_test::MakeScene(W, H, seed, noise, shapes)};
}

Grey Random(int32_t W, int32_t H, uint32_t seed) {
  return Grey{W, H, bizcard_test::RandomFrame(W, H, seed)};
}

}  // namespace

// Each case carries the outcome it must reach, or -1 where none is laid down.
std::vector<PresenceCase> PresenceCases() {
  // Widths 86 and 85 lie either side of a limit: their grids have (86 + 2) / 4 = 22 and (85 + 2) /
  // 4 = 21 columns, and the narrower one already fails for its inner area.
  std::vector<PresenceCase> cases = {
      {"card", Grey{640, 960, bizcard_test::CardScene()}, BIZCARD_PRESENCE_FULL_COURSE},
      {"card among rejected shapes",
       Scene(640, 960, 23, 3,
             {{80, 120, 220, 220, 16, 0},
              {340, 160, 260, 560, 8, 0},
              {60, 820, 320, 8, 0, 0},
              {420, 700, 100, 100, 0, 30}}),
       BIZCARD_PRESENCE_FULL_COURSE},
      {"card, 1203 x 947", Scene(1203, 947, 21, 4, {{280, 240, 520, 380, 16, 0}}),
       BIZCARD_PRESENCE_FULL_COURSE},
      {"card, 4002 x 940", Scene(4002, 940, 6, 3, {{900, 100, 1200, 700, 16, 0}}),
       BIZCARD_PRESENCE_FULL_COURSE},
      {"card, 400 x 938", Scene(400, 938, 5, 3, {{60, 200, 220, 400, 16, 0}}),
       BIZCARD_PRESENCE_FULL_COURSE},
      {"coarse texture", Scene(640, 960, 9, 30, {{100, 200, 320, 400, 28, 0}}),
       BIZCARD_PRESENCE_NONE_ACCEPTED},
      {"fine texture", Scene(640, 960, 9, 0, {{100, 200, 320, 400, 8, 0}}),
       BIZCARD_PRESENCE_NO_COMPONENT_SET},
      {"noise", Random(640, 960, 1), BIZCARD_PRESENCE_NO_COMPONENT_SET},
      {"uniform grey", Grey{640, 960, bizcard_test::UniformFrame(640, 960, 128)},
       BIZCARD_PRESENCE_CONTRAST_FAILED},
      {"W = 86", Scene(86, 960, 4, 3, {{0, 100, 86, 700, 16, 0}}), BIZCARD_PRESENCE_NONE_ACCEPTED},
      {"W = 85", Scene(85, 960, 1, 3, {{0, 100, 85, 700, 16, 0}}),
       BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL},
      {"W = 6", Random(6, 960, 2), BIZCARD_PRESENCE_CONTRAST_FAILED},
      {"W = 2", Random(2, 938, 3), BIZCARD_PRESENCE_CONTRAST_FAILED},
  };
  // Random cards inside the band, large and fine enough that the contrast test mostly
  // passes: both answers and several ways out.
  std::mt19937 random(8086);
  // Both bounds are included. The standard leaves the distribution's method open, so another
  // library may draw other sizes from the same seed. Every draw also moves the generator on, so
  // adding or reordering picks changes all later cases.
  auto pick = [&random](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
  };
  for (int k = 0; k < 8; ++k) {
    const int32_t W = pick(120, 900);
    const int32_t H = pick(938, 1100);
    // The rows above a band of 938 centred in the frame: 31 for a height of 1000.
    const int32_t B = (H - 938) >> 1;
    const int32_t x = pick(0, W / 3);
    const int32_t y = pick(B, B + 500);
    // With x at most W / 3 and the width at most 2 * W / 3, the card cannot pass the right edge:
    // for W = 900 it ends at 900 at the latest.
    const int32_t cardWidth = pick(W / 3, 2 * W / 3);
    const int32_t cardHeight = pick(250, 450);
    const int32_t square = pick(6, 14);
    const bizcard_robust::Card card{x,          y,      cardWidth,
                                    cardHeight, square, static_cast<uint32_t>(random())};
    const int32_t grain = pick(0, 5);
    const auto ground = static_cast<uint32_t>(random());
    cases.push_back(
        {"random card " + std::to_string(k) + ", " + std::to_string(W) + " x " + std::to_string(H),
         Grey{W, H, bizcard_robust::MakeScene(W, H, ground, grain, card)}, -1});
  }
  return cases;
}

std::vector<PairCase> PairCases() {
  using bizcard_robust::Card;
  const Card card{100, 200, 320, 400, 16, 8};
  // Only the position changes. Size, texture and both seeds stay, so the two scenes differ just
  // where the card was or now is.
  Card moved = card;
  moved.x += 30;
  moved.y += 20;
  Grey before{640, 960, bizcard_robust::MakeScene(640, 960, 5, 3, card)};
  Grey after{640, 960, bizcard_robust::MakeScene(640, 960, 5, 3, moved)};
  Grey brighter = before;
  for (auto& pixel : brighter.pixels) {
    // Clamped because a byte would wrap: 214 becomes 254 and 215 becomes 255, but 216 + 40 = 256
    // would turn into black.
    pixel = static_cast<uint8_t>(pixel < 215 ? pixel + 40 : 255);
  }
  // Blocks of 8 changed places each, from block column `first` on.
  auto blocks = [](int32_t W, int32_t H, int count, int first) {
    // The width of the grid in blocks: 63 for 250 columns, so the last argument of Spread is 49.
    const int32_t w = (W + 2) / 4;
    bizcard_test::BlockPair p =
        bizcard_test::MakeBlocks(W, H, bizcard_test::Spread(count, 12, first, w - 14));
    return std::pair<Grey, Grey>{Grey{W, H, std::move(p.current)},
                                 Grey{W, H, std::move(p.previous)}};
  };
  // The scenes are copied into the list and not moved, since before serves in several cases.
  std::vector<PairCase> cases = {
      {"moved card", after, before},
      {"the same frame", before, before},
      {"brighter", brighter, before},
      {"W = 81", Random(81, 940, 3), Random(81, 940, 4)},
      {"W = 82", Random(82, 940, 3), Random(82, 940, 4)},
      {"W = 161", Random(161, 938, 5), Random(161, 938, 6)},
      {"W = 162", Random(162, 938, 5), Random(162, 938, 6)},
      {"W = 2", Random(2, 938, 7), Random(2, 938, 8)},
      {"W = 6", Random(6, 939, 7), Random(6, 939, 8)},
      {"noise pair", Random(250, 940, 21), Random(250, 940, 22)},
  };
  // 250 columns: change compares 9245 places and stillness 2580, so 80 blocks are one
  // place short of 7 % and 81 reach it; 6 blocks in the right half are still, 7 are not.
  for (const auto& [count, first] : {std::pair{80, 12}, {81, 12}, {6, 44}, {7, 44}}) {
    // At 8 places a block, 80 blocks change 640 places and 81 change 648, while 7 % of 9245 is
    // 647.15. In the right half, 6 blocks make 48 of 2580 places and 7 make 56. The binding is not
    // const, so the images can be moved on.
    auto [current, previous] = blocks(250, 940, count, first);
    cases.push_back({std::to_string(count) + " blocks from column " + std::to_string(first),
                     std::move(current), std::move(previous)});
  }
  // Random pairs of a card that moved, as the comparison properties draw them, up to an
  // odd 1203 columns.
  std::mt19937 random(6502);
  for (int k = 0; k < 8; ++k) {
    bizcard_robust::ScenePair p = bizcard_robust::RandomScenePair(random, 82, 1203);
    // The name and both sizes are still readable after the moves, which take only the pixel arrays
    // out of p.
    cases.push_back({"random pair " + std::to_string(k) + ", " + std::to_string(p.width) + " x " +
                         std::to_string(p.height),
                     Grey{p.width, p.height, std::move(p.current)},
                     Grey{p.width, p.height, std::move(p.previous)}});
  }
  return cases;
}

}  // namespace bizcard_api_test
