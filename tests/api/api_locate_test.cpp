// api_locate_test.cpp -- bizcard_locate through the public API: its refusals in the header's
// order, its options, layouts and kernels that change nothing, the card array, refused heap
// requests and its bitmaps
//
// Two suites. ApiLocate holds the contract that any course of the locator keeps, whatever it
// finds. ApiLocateCourse needs the locator to find the cards of the drawn frames (and to
// take working memory and write its bitmaps while it does).
//
// A refused call must not read a pixel, so the refusal rows describe their frames on a block
// of one byte: a read of the second is a heap overflow under the sanitizers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/api_support.h"
#include "api/locate_support.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using bizcard_api_test::CardFrame;
using bizcard_api_test::Described;
using bizcard_api_test::Files;
using bizcard_api_test::kGuard;
using bizcard_api_test::LaidOut;
using bizcard_api_test::Layout;
using bizcard_api_test::Little32;
using bizcard_api_test::LocateRun;
using bizcard_api_test::ReadFiles;
using bizcard_api_test::Untouched;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Figures a refused call must not leave standing: the record is filled with them first.
void Scribble(bizcard_locate_result* r) {
  r->status = 99;
  r->answer = 1;
  r->card_count = r->cards_written = 77;
  r->best_score = 0.77;
  r->miss = 77;
  r->scale = 77;
  r->candidates = 77;
  r->dumps_written = r->dumps_failed = r->dump_failure = 77;
}

// Every name the locator may write under; the other analyses' names are never among them.
bool OnlyLocateNames(const Files& files) {
  for (const auto& [name, bytes] : files) {
    if (name != "locate_reduced.bmp" && name != "locate_edges.bmp") {
      return false;
    }
  }
  return true;
}

class ApiLocate : public bizcard_test::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    fs::create_directory("out");
    bizcard_locate_options_init(&dumping_);
    dumping_.dump_directory = "out";
  }
  void TearDown() override {
    bizcard::HeapRefuseNth(0);
    bizcard::ForcePortableKernels(false);
    InTempDir::TearDown();
  }

  // Calls bizcard_locate with a scribbled record and a guarded card array and checks what a
  // refusal leaves: the status, in the record too, every figure 0, the array and its capacity
  // as they were, no block obtained, no file.
  void ExpectRefused(const bizcard_frame* frame, const bizcard_locate_options* options,
                     bizcard_status expected, const std::string& what) {
    bizcard_card cards[4];
    std::memset(cards, kGuard, sizeof cards);
    bizcard_locate_result r;
    bizcard_locate_result_init(&r);
    r.cards = cards;
    r.card_capacity = 4;
    Scribble(&r);
    bizcard::HeapResetStats();
    EXPECT_EQ(bizcard_locate(frame, options, &r), expected) << what;
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(r.struct_size, sizeof r) << what;
    EXPECT_EQ(r.cards, cards) << what;
    EXPECT_EQ(r.card_capacity, 4u) << what;
    EXPECT_EQ(r.status, expected) << what;
    EXPECT_EQ(r.answer, 0) << what;
    EXPECT_EQ(r.card_count, 0u) << what;
    EXPECT_EQ(r.cards_written, 0u) << what;
    EXPECT_EQ(r.best_score, 0.0) << what;
    EXPECT_EQ(r.miss, BIZCARD_MISS_NONE) << what;
    EXPECT_EQ(r.scale, 0) << what;
    EXPECT_EQ(r.candidates, 0u) << what;
    EXPECT_EQ(r.dumps_written, 0) << what;
    EXPECT_EQ(r.dumps_failed, 0) << what;
    EXPECT_EQ(r.dump_failure, BIZCARD_DUMP_OK) << what;
    EXPECT_TRUE(Untouched(cards, 4)) << what;
    EXPECT_EQ(stats.obtainedBlocks, 0) << what;
    EXPECT_EQ(stats.refusedBlocks, 0) << what;
    EXPECT_TRUE(fs::is_empty("out")) << what;
    EXPECT_TRUE(bizcard_test::ListFiles(dir()).empty()) << what;
  }

  // A fresh directory for one call's dumps.
  std::string Fresh() {
    const fs::path path = dir() / ("run-" + std::to_string(runs_++));
    fs::create_directory(path);
    return path.string();
  }

  bizcard_locate_options dumping_{};
  // One byte: the frames of the refusal rows point here and must never be read.
  std::unique_ptr<uint8_t[]> byte_{new uint8_t[1]{42}};

 private:
  int runs_ = 0;
};

class ApiLocateCourse : public ApiLocate {};

TEST_F(ApiLocate, ABadResultRecordIsLeftAsItWas) {
  // NULL, or a size of another version or another record: not a byte is written, whatever
  // the frame and the options.
  const bizcard_frame good = Described(byte_.get(), 640, 480, 640, 1);
  bizcard_locate_options empty = dumping_;
  empty.dump_directory = "";
  bizcard::HeapResetStats();
  EXPECT_EQ(bizcard_locate(&good, &dumping_, nullptr), BIZCARD_BAD_RECORD);
  EXPECT_EQ(bizcard_locate(nullptr, &empty, nullptr), BIZCARD_BAD_RECORD);
  for (size_t size : {size_t{0}, sizeof(bizcard_locate_result) - 1,
                      sizeof(bizcard_locate_result) + 1, sizeof(bizcard_presence_result)}) {
    bizcard_card cards[2];
    std::memset(cards, kGuard, sizeof cards);
    bizcard_locate_result r;
    bizcard_locate_result_init(&r);
    r.cards = cards;
    r.card_capacity = 2;
    Scribble(&r);
    r.struct_size = size;
    const bizcard_test::Bytes before = bizcard_api_test::BytesOf(&r);
    EXPECT_EQ(bizcard_locate(&good, &dumping_, &r), BIZCARD_BAD_RECORD) << size;
    EXPECT_EQ(bizcard_locate(nullptr, &empty, &r), BIZCARD_BAD_RECORD) << size;
    EXPECT_TRUE(bizcard_api_test::BytesOf(&r) == before) << size;
    EXPECT_TRUE(Untouched(cards, 2)) << size;
  }
  EXPECT_EQ(bizcard::HeapGetStats().obtainedBlocks, 0);
  EXPECT_TRUE(fs::is_empty("out"));
}

// Faults of the frame, in the order of the header's checks: null frame, layout, the
// locator's sizes (too small before too large).
struct FrameRow {
  const char* name;
  bool nullDescriptor;
  bizcard_frame frame;
  bizcard_status status;
};

std::vector<FrameRow> FrameRows(const uint8_t* byte) {
  constexpr ptrdiff_t kMax = PTRDIFF_MAX;
  // Where addresses have 32 bits, rows of INT_MAX bytes cannot all be addressed.
  const bizcard_status hugeRows =
      kMax / 63 >= INT_MAX ? BIZCARD_FRAME_TOO_LARGE : BIZCARD_BAD_LAYOUT;
  const bizcard_status hugeHeight =
      kMax / 64 >= INT_MAX ? BIZCARD_FRAME_TOO_LARGE : BIZCARD_BAD_LAYOUT;
  return {
      {"NULL descriptor", true, {}, BIZCARD_NULL_FRAME},
      {"NULL pixels", false, Described(nullptr, 640, 480, 640, 1), BIZCARD_NULL_FRAME},
      {"NULL pixels, 63 rows, step 0", false, Described(nullptr, 640, 63, 640, 0),
       BIZCARD_NULL_FRAME},
      {"step 0", false, Described(byte, 640, 480, 640, 0), BIZCARD_BAD_LAYOUT},
      {"step -1", false, Described(byte, 640, 480, 640, -1), BIZCARD_BAD_LAYOUT},
      {"stride width - 1", false, Described(byte, 640, 480, 639, 1), BIZCARD_BAD_LAYOUT},
      {"stride -(width - 1)", false, Described(byte, 640, 480, -639, 1), BIZCARD_BAD_LAYOUT},
      {"step 2, stride 2 width - 1", false, Described(byte, 640, 480, 1279, 2), BIZCARD_BAD_LAYOUT},
      {"stride PTRDIFF_MIN", false, Described(byte, 640, 480, PTRDIFF_MIN, 1), BIZCARD_BAD_LAYOUT},
      {"extent past PTRDIFF_MAX", false, Described(byte, 640, 480, kMax / 479 + 1, 1),
       BIZCARD_BAD_LAYOUT},
      {"63 rows, step 0: the layout first", false, Described(byte, 640, 63, 640, 0),
       BIZCARD_BAD_LAYOUT},
      {"width 262146, step 0: the layout first", false, Described(byte, 262146, 64, 262146, 0),
       BIZCARD_BAD_LAYOUT},
      {"63 rows", false, Described(byte, 640, 63, 640, 1), BIZCARD_FRAME_TOO_SMALL},
      {"63 columns", false, Described(byte, 63, 480, 63, 1), BIZCARD_FRAME_TOO_SMALL},
      {"63 x 63", false, Described(byte, 63, 63, 63, 1), BIZCARD_FRAME_TOO_SMALL},
      {"0 x 0", false, Described(byte, 0, 0, 0, 1), BIZCARD_FRAME_TOO_SMALL},
      {"width -640", false, Described(byte, -640, 480, 640, 1), BIZCARD_FRAME_TOO_SMALL},
      {"height INT_MIN", false, Described(byte, 640, INT_MIN, 640, 1), BIZCARD_FRAME_TOO_SMALL},
      {"63 columns, 65537 rows: too small first", false, Described(byte, 63, 65537, 63, 1),
       BIZCARD_FRAME_TOO_SMALL},
      {"63 rows, 262146 columns: too small first", false, Described(byte, 262146, 63, 262146, 1),
       BIZCARD_FRAME_TOO_SMALL},
      {"262146 columns", false, Described(byte, 262146, 64, 262146, 1), BIZCARD_FRAME_TOO_LARGE},
      {"65537 rows", false, Described(byte, 64, 65537, 64, 1), BIZCARD_FRAME_TOO_LARGE},
      {"16384 x 16385: 2^28 + 16384 pixels", false, Described(byte, 16384, 16385, 16384, 1),
       BIZCARD_FRAME_TOO_LARGE},
      {"262145 x 1025: past 2^28 pixels", false, Described(byte, 262145, 1025, 262145, 1),
       BIZCARD_FRAME_TOO_LARGE},
      {"YUYV, 65537 rows", false, Described(byte, 640, 65537, 1280, 2), BIZCARD_FRAME_TOO_LARGE},
      {"width INT_MAX", false, Described(byte, INT_MAX, 64, INT_MAX, 1), hugeRows},
      {"height INT_MAX", false, Described(byte, 64, INT_MAX, 64, 1), hugeHeight},
  };
}

TEST_F(ApiLocate, EachFrameFaultIsRefusedBeforeAPixelIsRead) {
  for (const FrameRow& row : FrameRows(byte_.get())) {
    ExpectRefused(row.nullDescriptor ? nullptr : &row.frame, &dumping_, row.status, row.name);
  }
}

TEST_F(ApiLocate, TheSmallestAndLargestSidesAreJudged) {
  // 64 on either side, the widest row and the most rows; 2^28 pixels exactly would take a
  // quarter of a gigabyte and is left to the fuzz target's arithmetic.
  const struct {
    int32_t width, height;
  } sizes[] = {{64, 64},
               {64, 480},
               {640, 64},
               {BIZCARD_LOCATE_MAX_WIDTH, 64},
               {64, BIZCARD_LOCATE_MAX_HEIGHT}};
  for (const auto& s : sizes) {
    const std::string what = std::to_string(s.width) + " x " + std::to_string(s.height);
    const bizcard_api_test::Grey grey{s.width, s.height,
                                      bizcard_test::RandomFrame(s.width, s.height, 3)};
    bizcard::HeapResetStats();
    const LocateRun run = bizcard_api_test::RunLocate(Packed(grey), nullptr);
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(run.status, BIZCARD_JUDGED) << what;
    EXPECT_EQ(run.result.status, BIZCARD_JUDGED) << what;
    EXPECT_EQ(run.result.answer, run.result.card_count > 0 ? 1 : 0) << what;
    EXPECT_GE(run.result.scale, 1) << what;
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks) << what;
    EXPECT_EQ(stats.liveBytes, 0u) << what;
  }
}

// Options a refusal rests on, each by one field.
struct OptionsRow {
  std::string name;
  bizcard_locate_options options;
};

std::vector<OptionsRow> InvalidOptions() {
  bizcard_locate_options base;
  bizcard_locate_options_init(&base);
  std::vector<OptionsRow> rows;
  auto add = [&](const std::string& name, auto change) {
    bizcard_locate_options o = base;
    change(o);
    rows.push_back({name, o});
  };
  const double belowOne = std::nextafter(1.0, 0.0);
  const double aboveOne = std::nextafter(1.0, 2.0);
  add("struct_size 0", [](auto& o) { o.struct_size = 0; });
  add("struct_size one short", [](auto& o) { o.struct_size = sizeof o - 1; });
  add("struct_size 8 more", [](auto& o) { o.struct_size = sizeof o + 8; });
  add("struct_size of bizcard_options", [](auto& o) { o.struct_size = sizeof(bizcard_options); });
  add("an empty dump directory", [](auto& o) { o.dump_directory = ""; });
  add("min_area_share 0", [](auto& o) { o.min_area_share = 0.0; });
  add("min_area_share negative", [](auto& o) { o.min_area_share = -0.02; });
  add("min_area_share above max_area_share", [](auto& o) { o.min_area_share = 0.61; });
  add("max_area_share above 1", [aboveOne](auto& o) { o.max_area_share = aboveOne; });
  add("min_proportion below 1", [belowOne](auto& o) { o.min_proportion = belowOne; });
  add("min_proportion above max_proportion", [](auto& o) { o.min_proportion = 1.91; });
  add("min_score negative",
      [](auto& o) { o.min_score = -std::numeric_limits<double>::denorm_min(); });
  add("min_score above 1", [aboveOne](auto& o) { o.min_score = aboveOne; });
  add("min_area_share NaN", [](auto& o) { o.min_area_share = kNaN; });
  add("max_area_share NaN", [](auto& o) { o.max_area_share = kNaN; });
  add("min_proportion NaN", [](auto& o) { o.min_proportion = kNaN; });
  add("max_proportion NaN", [](auto& o) { o.max_proportion = kNaN; });
  add("min_score NaN", [](auto& o) { o.min_score = kNaN; });
  add("max_area_share infinite", [](auto& o) { o.max_area_share = kInfinity; });
  return rows;
}

TEST_F(ApiLocate, InvalidOptionsAreRefusedBeforeTheFrame) {
  const bizcard_frame good = Described(byte_.get(), 640, 480, 640, 1);
  const bizcard_frame unstepped = Described(byte_.get(), 640, 480, 640, 0);
  const bizcard_frame small = Described(byte_.get(), 63, 63, 63, 1);
  for (const OptionsRow& row : InvalidOptions()) {
    for (const bizcard_frame* frame :
         {&good, &unstepped, &small, static_cast<const bizcard_frame*>(nullptr)}) {
      ExpectRefused(frame, &row.options, BIZCARD_BAD_RECORD, row.name);
    }
  }
}

TEST_F(ApiLocate, OptionsOnTheirBoundsAreTaken) {
  // Every bound is inclusive, and NULL options are the defaults.
  const CardFrame card = bizcard_api_test::ClearCard(640, 480);
  const bizcard_frame frame = Packed(card.grey);
  bizcard_locate_options base;
  bizcard_locate_options_init(&base);
  EXPECT_EQ(base.min_area_share, BIZCARD_LOCATE_MIN_AREA_SHARE);
  EXPECT_EQ(base.max_area_share, BIZCARD_LOCATE_MAX_AREA_SHARE);
  EXPECT_EQ(base.min_proportion, BIZCARD_LOCATE_MIN_PROPORTION);
  EXPECT_EQ(base.max_proportion, BIZCARD_LOCATE_MAX_PROPORTION);
  EXPECT_EQ(base.min_score, BIZCARD_LOCATE_MIN_SCORE);
  bizcard_api_test::ExpectSameLocate(bizcard_api_test::RunLocate(frame, &base),
                                     bizcard_api_test::RunLocate(frame, nullptr), true,
                                     "NULL options against the defaults");
  const double tiny = std::numeric_limits<double>::denorm_min();
  const struct {
    const char* name;
    double minArea, maxArea, minProportion, maxProportion, minScore;
  } rows[] = {
      {"the smallest share", tiny, tiny, 1.0, 1.0, 0.0},
      {"the whole frame", 1.0, 1.0, 1.0, 1.0, 1.0},
      {"every share, every proportion", tiny, 1.0, 1.0, kInfinity, 0.0},
      {"a score of 1 only", 0.02, 0.6, 1.45, 1.9, 1.0},
  };
  for (const auto& row : rows) {
    bizcard_locate_options o = base;
    o.min_area_share = row.minArea;
    o.max_area_share = row.maxArea;
    o.min_proportion = row.minProportion;
    o.max_proportion = row.maxProportion;
    o.min_score = row.minScore;
    bizcard::HeapResetStats();
    const LocateRun run = bizcard_api_test::RunLocate(frame, &o);
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(run.status, BIZCARD_JUDGED) << row.name;
    EXPECT_LE(run.result.card_count, static_cast<size_t>(BIZCARD_MAX_CARDS)) << row.name;
    for (const bizcard_card& c : run.cards) {
      EXPECT_GE(c.score, row.minScore) << row.name;
    }
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks) << row.name;
  }
}

TEST_F(ApiLocate, AnEmptyDeskHoldsNoCard) {
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 960}}) {
    const std::string what = std::to_string(width) + " x " + std::to_string(height);
    const CardFrame desk = bizcard_api_test::EmptyDesk(width, height);
    const LocateRun run = bizcard_api_test::RunLocate(Packed(desk.grey), nullptr);
    EXPECT_EQ(run.status, BIZCARD_JUDGED) << what;
    EXPECT_EQ(run.result.answer, 0) << what;
    EXPECT_EQ(run.result.card_count, 0u) << what;
    EXPECT_EQ(run.result.cards_written, 0u) << what;
    EXPECT_NE(run.result.miss, BIZCARD_MISS_NONE) << what;
    EXPECT_LT(run.result.best_score, BIZCARD_LOCATE_MIN_SCORE) << what;
    EXPECT_GE(run.result.best_score, 0.0) << what;
  }
}

TEST_F(ApiLocate, LayoutsAndKernelsChangeNothing) {
  // Every field, every card and every bitmap byte of the packed frame's call, in each layout
  // and with either build of the kernels.
  const std::vector<std::pair<std::string, CardFrame>> frames = {
      {"card, 640 x 480", bizcard_api_test::ClearCard(640, 480)},
      {"two cards, 1280 x 960", bizcard_api_test::TwoCards()},
      {"desk, 640 x 480", bizcard_api_test::EmptyDesk(640, 480)},
      {"card, 67 x 65", bizcard_api_test::ClearCard(67, 65)},
  };
  for (const auto& [name, f] : frames) {
    const std::string packedDir = Fresh();
    const LocateRun packed = bizcard_api_test::RunLocateDumping(Packed(f.grey), packedDir.c_str());
    const Files packedFiles = ReadFiles(packedDir);
    EXPECT_TRUE(OnlyLocateNames(packedFiles)) << name;
    uint32_t seed = 1;
    for (bool portable : {false, true}) {
      bizcard::ForcePortableKernels(portable);
      for (Layout layout : bizcard_api_test::kLayouts) {
        const std::string what = name + ", " + bizcard_api_test::LayoutName(layout) +
                                 (portable ? ", portable kernels" : ", fastest kernels");
        const LaidOut laid(f.grey, layout, seed++);
        const std::string mine = Fresh();
        const LocateRun run = bizcard_api_test::RunLocateDumping(laid.frame(), mine.c_str());
        bizcard_api_test::ExpectSameLocate(run, packed, true, what);
        bizcard_api_test::ExpectSameFiles(ReadFiles(mine), packedFiles, what);
        fs::remove_all(mine);
      }
    }
    bizcard::ForcePortableKernels(false);
  }
}

TEST_F(ApiLocate, ANullCardArrayTakesNoCard) {
  const CardFrame card = bizcard_api_test::ClearCard(640, 480);
  const bizcard_frame frame = Packed(card.grey);
  const LocateRun whole = bizcard_api_test::RunLocate(frame, nullptr);
  for (size_t capacity : {size_t{0}, size_t{5}, SIZE_MAX}) {
    bizcard_locate_result r;
    bizcard_locate_result_init(&r);
    r.cards = nullptr;
    r.card_capacity = capacity;
    EXPECT_EQ(bizcard_locate(&frame, nullptr, &r), whole.status) << capacity;
    EXPECT_EQ(r.cards, nullptr) << capacity;
    EXPECT_EQ(r.card_capacity, capacity) << capacity;
    EXPECT_EQ(r.cards_written, 0u) << capacity;
    EXPECT_EQ(r.card_count, whole.result.card_count) << capacity;
    EXPECT_EQ(r.answer, whole.result.answer) << capacity;
    EXPECT_EQ(r.best_score, whole.result.best_score) << capacity;
  }
}

TEST_F(ApiLocate, BitmapsOnlyWhenAsked) {
  // No options, or options without a directory: nothing is written anywhere, the current
  // directory included, and the counts stay 0.
  const CardFrame card = bizcard_api_test::ClearCard(640, 480);
  const bizcard_frame frame = Packed(card.grey);
  bizcard_locate_options quiet;
  bizcard_locate_options_init(&quiet);
  const bizcard_locate_options* const choices[] = {&quiet, nullptr};
  for (const bizcard_locate_options* options : choices) {
    const LocateRun run = bizcard_api_test::RunLocate(frame, options);
    EXPECT_EQ(run.result.dumps_written, 0);
    EXPECT_EQ(run.result.dumps_failed, 0);
    EXPECT_EQ(run.result.dump_failure, BIZCARD_DUMP_OK);
  }
  EXPECT_TRUE(fs::is_empty("out"));
  EXPECT_EQ(bizcard_test::ListFiles(dir()), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------
// The course: these need the locator to find the drawn cards.

// The largest distance between a found card's corners and the true ones, in pixels.
double CornerError(const bizcard_card& found, const std::vector<bizcard_point>& truth) {
  double worst = 0.0;
  for (size_t i = 0; i < 4; ++i) {
    worst = std::max(worst,
                     std::hypot(found.corners[i].x - truth[i].x, found.corners[i].y - truth[i].y));
  }
  return worst;
}

// Corners of a card drawn with anti-aliased edges on a quiet desk are fitted to a fraction of
// a pixel, its sides to a fraction of a percent.
constexpr double kCornerTolerance = 0.25;
constexpr double kSideTolerance = 0.002;  // of the true side

void ExpectCardsFound(const LocateRun& run, const CardFrame& frame, const std::string& what) {
  ASSERT_EQ(run.status, BIZCARD_JUDGED) << what;
  EXPECT_EQ(run.result.answer, 1) << what;
  EXPECT_EQ(run.result.miss, BIZCARD_MISS_NONE) << what;
  ASSERT_EQ(run.result.card_count, frame.corners.size()) << what;
  ASSERT_EQ(run.cards.size(), frame.corners.size()) << what;
  EXPECT_GE(run.result.candidates, run.result.card_count) << what;
  EXPECT_GE(run.result.scale, 1) << what;
  EXPECT_EQ(run.result.best_score, run.cards[0].score) << what;
  std::set<size_t> matched;
  for (size_t i = 0; i < run.cards.size(); ++i) {
    const bizcard_card& c = run.cards[i];
    const std::string card = what + ", card " + std::to_string(i);
    if (i > 0) {
      EXPECT_LE(c.score, run.cards[i - 1].score) << card << ": best score first";
    }
    EXPECT_GE(c.score, BIZCARD_LOCATE_MIN_SCORE) << card;
    EXPECT_LE(c.score, 1.0) << card;
    EXPECT_EQ(c.cut, 0) << card;
    EXPECT_EQ(c.covered, 0) << card;
    // The true card it is: the nearest, each true card once.
    size_t best = 0;
    for (size_t k = 1; k < frame.corners.size(); ++k) {
      if (CornerError(c, frame.corners[k]) < CornerError(c, frame.corners[best])) {
        best = k;
      }
    }
    EXPECT_TRUE(matched.insert(best).second) << card << " found twice";
    EXPECT_LE(CornerError(c, frame.corners[best]), kCornerTolerance)
        << card << ": (" << c.corners[0].x << ", " << c.corners[0].y << ") first";
    const double longSide = frame.placements[best].longSide;
    const double shortSide = longSide / bizcard_api_test::kCardProportion;
    EXPECT_NEAR(c.long_side, longSide, kSideTolerance * longSide) << card;
    EXPECT_NEAR(c.short_side, shortSide, kSideTolerance * shortSide) << card;
  }
}

TEST_F(ApiLocateCourse, FindsAClearCard) {
  for (const auto& [width, height] :
       {std::pair{640, 480}, std::pair{1280, 960}, std::pair{67, 65}}) {
    const std::string what = std::to_string(width) + " x " + std::to_string(height);
    const CardFrame card = bizcard_api_test::ClearCard(width, height);
    ExpectCardsFound(bizcard_api_test::RunLocate(Packed(card.grey), nullptr), card, what);
  }
}

TEST_F(ApiLocateCourse, CardsGoIntoAsMuchOfTheArrayAsItHolds) {
  // Two cards: arrays of no room, of one, of both and more. The entries after the ones
  // written keep their bytes.
  const CardFrame two = bizcard_api_test::TwoCards();
  const bizcard_frame frame = Packed(two.grey);
  const LocateRun whole = bizcard_api_test::RunLocate(frame, nullptr);
  ExpectCardsFound(whole, two, "two cards");
  const size_t count = whole.result.card_count;
  ASSERT_GE(count, 2u);
  constexpr size_t kSpare = 2;
  for (size_t capacity : {size_t{0}, size_t{1}, count - 1, count, size_t{BIZCARD_MAX_CARDS}}) {
    const std::string what = "capacity " + std::to_string(capacity);
    std::vector<bizcard_card> cards(capacity + kSpare);
    std::memset(cards.data(), kGuard, cards.size() * sizeof(bizcard_card));
    bizcard_locate_result r;
    bizcard_locate_result_init(&r);
    r.cards = cards.data();
    r.card_capacity = capacity;
    EXPECT_EQ(bizcard_locate(&frame, nullptr, &r), BIZCARD_JUDGED) << what;
    const size_t written = std::min(capacity, count);
    EXPECT_EQ(r.card_count, count) << what;
    EXPECT_EQ(r.cards_written, written) << what;
    EXPECT_EQ(r.answer, 1) << what;
    EXPECT_EQ(r.card_capacity, capacity) << what;
    EXPECT_EQ(r.cards, cards.data()) << what;
    EXPECT_TRUE(bizcard_api_test::BytesOf(cards.data(), written) ==
                bizcard_api_test::BytesOf(whole.cards.data(), written))
        << what;
    EXPECT_TRUE(Untouched(cards.data() + written, cards.size() - written)) << what;
  }
}

TEST_F(ApiLocateCourse, EachHeapRequestRefusedInTurn) {
  // Refusing request n = 1, 2, ... until a call makes no more requests than were let through:
  // each refused call answers NO_MEMORY with no card and gives every block back; the first
  // call that is not refused is the plain call.
  const CardFrame card = bizcard_api_test::ClearCard(640, 480);
  const bizcard_frame frame = Packed(card.grey);
  const LocateRun whole = bizcard_api_test::RunLocate(frame, nullptr);
  constexpr long kMostRequests = 1000;  // far more than a course takes
  long refusals = 0;
  for (long nth = 1; nth <= kMostRequests; ++nth) {
    SCOPED_TRACE("refusing request " + std::to_string(nth));
    const std::string mine = Fresh();
    bizcard_card cards[BIZCARD_MAX_CARDS];
    std::memset(cards, kGuard, sizeof cards);
    bizcard_locate_result r;
    bizcard_locate_result_init(&r);
    r.cards = cards;
    r.card_capacity = BIZCARD_MAX_CARDS;
    bizcard_locate_options options = dumping_;
    options.dump_directory = mine.c_str();
    bizcard::HeapResetStats();
    bizcard::HeapRefuseNth(nth);
    const bizcard_status status = bizcard_locate(&frame, &options, &r);
    bizcard::HeapRefuseNth(0);
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks);
    EXPECT_EQ(stats.liveBytes, 0u);
    EXPECT_TRUE(OnlyLocateNames(ReadFiles(mine)));
    if (stats.refusedBlocks == 0) {
      LocateRun run{
          status, r,
          std::vector<bizcard_card>(cards, cards + std::min(r.cards_written, r.card_capacity))};
      run.result.cards = nullptr;
      bizcard_api_test::ExpectSameLocate(run, whole, false, "no request refused");
      break;
    }
    ++refusals;
    EXPECT_EQ(stats.refusedBlocks, 1);
    EXPECT_EQ(status, BIZCARD_NO_MEMORY);
    EXPECT_EQ(r.status, BIZCARD_NO_MEMORY);
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(r.card_count, 0u);
    EXPECT_EQ(r.cards_written, 0u);
    EXPECT_TRUE(Untouched(cards, BIZCARD_MAX_CARDS));
  }
  EXPECT_GE(refusals, 1) << "the course took no working memory";
  EXPECT_LT(refusals, kMostRequests);
}

TEST_F(ApiLocateCourse, BitmapsGoUnderTheLocatorsNames) {
  // Both bitmaps, under the locator's own names and never the other analyses'; the answer is
  // the quiet call's; the reduced picture is the frame over `scale`.
  const CardFrame card = bizcard_api_test::ClearCard(640, 480);
  const bizcard_frame frame = Packed(card.grey);
  const LocateRun quiet = bizcard_api_test::RunLocate(frame, nullptr);
  const LocateRun run = bizcard_api_test::RunLocateDumping(frame, "out");
  bizcard_api_test::ExpectSameLocate(run, quiet, false, "dumping");
  EXPECT_EQ(run.result.dumps_written, 2);
  EXPECT_EQ(run.result.dumps_failed, 0);
  EXPECT_EQ(run.result.dump_failure, BIZCARD_DUMP_OK);
  const Files files = ReadFiles("out");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    names.push_back(name);
  }
  EXPECT_EQ(names, bizcard_api_test::kLocateDumps);
  ASSERT_GT(run.result.scale, 0);
  for (const auto& [name, bytes] : files) {
    ASSERT_GE(bytes.size(), 26u) << name;
    EXPECT_EQ(bytes[0], 'B') << name;
    EXPECT_EQ(bytes[1], 'M') << name;
    const auto width = static_cast<int32_t>(Little32(bytes.data() + 18));
    const auto height = static_cast<int32_t>(Little32(bytes.data() + 22));
    const int32_t scale = run.result.scale;
    EXPECT_GE(width, 640 / scale) << name;
    EXPECT_LE(width, (640 + scale - 1) / scale) << name;
    EXPECT_GE(height, 480 / scale) << name;
    EXPECT_LE(height, (480 + scale - 1) / scale) << name;
  }
  // A second call replaces them.
  const LocateRun again = bizcard_api_test::RunLocateDumping(frame, "out");
  EXPECT_EQ(again.result.dumps_written, 2);
  EXPECT_EQ(ReadFiles("out").size(), 2u);
  EXPECT_EQ(bizcard_test::ListFiles(dir()), std::vector<std::string>{});
}

TEST_F(ApiLocateCourse, BitmapsThatCannotBeWrittenAreCounted) {
  // A directory that does not exist and a path longer than the writer takes: both files fail
  // with that reason, nothing else changes and nothing is made.
  const CardFrame card = bizcard_api_test::ClearCard(640, 480);
  const bizcard_frame frame = Packed(card.grey);
  const LocateRun quiet = bizcard_api_test::RunLocate(frame, nullptr);
  const std::string missing = (dir() / "missing").string();
  const std::string tooLong = (dir() / std::string(5000, 'd')).string();
  const struct {
    const std::string* path;
    int failure;
  } rows[] = {{&missing, BIZCARD_DUMP_NO_FOLDER}, {&tooLong, BIZCARD_DUMP_PATH_TOO_LONG}};
  for (const auto& row : rows) {
    const std::string what = row.path == &missing ? "missing directory" : "path of 5000 bytes";
    bizcard::HeapResetStats();
    const LocateRun run = bizcard_api_test::RunLocateDumping(frame, row.path->c_str());
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(run.result.dumps_written, 0) << what;
    EXPECT_EQ(run.result.dumps_failed, 2) << what;
    EXPECT_EQ(run.result.dump_failure, row.failure) << what;
    bizcard_api_test::ExpectSameLocate(run, quiet, false, what);
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks) << what;
  }
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(fs::is_empty("out"));
  EXPECT_EQ(bizcard_test::ListFiles(dir()), std::vector<std::string>{});
}

}  // namespace
