// api_motion_test.cpp -- bizcard_motion through the public API: its refusals in the header's
// order, its options and areas, layouts and kernels that change nothing, the region array,
// refused heap requests and its bitmaps
//
// A refused call must not read a pixel, so the refusal rows describe their frames on a block
// of one byte: a read of the second is a heap overflow under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api/api_support.h"
#include "api/locate_support.h"
#include "motion/motion_scenes.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using bizcard_api_test::Described;
using bizcard_api_test::Files;
using bizcard_api_test::Grey;
using bizcard_api_test::kGuard;
using bizcard_api_test::LaidOut;
using bizcard_api_test::Layout;
using bizcard_api_test::Little32;
using bizcard_api_test::ReadFiles;
using bizcard_api_test::Untouched;
using bizcard_motion_test::Camera;
using bizcard_motion_test::Card;
using bizcard_motion_test::Scene;
using bizcard_motion_test::Shoot;

// NaN compares false with every number, so a bounds check written as "refuse if below 0" lets it
// through. The option rows that use it need a check that refuses whatever is not known to be in
// range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Kept in alphabetical order: the names collected from ReadFiles are compared with this list as a
// whole, order included, while the heap test picks the two entries by index.
const std::vector<std::string> kMotionDumps = {"motion_difference.bmp", "motion_moved.bmp"};

// Figures a refused call must not leave standing: the record is filled with them first.
void Scribble(bizcard_motion_result* r) {
  // The values are nonzero so that a field the call forgets to clear shows up against the expected
  // 0. struct_size, regions and region_capacity are left out because the call reads them as input.
  r->status = 99;
  r->moved = r->steady = 1;
  r->moved_share = 0.77;
  r->region_count = r->regions_written = 77;
  r->brightness_shift = r->gain = r->noise = 0.77;
  r->scale = 77;
  r->dumps_written = r->dumps_failed = r->dump_failure = 77;
}

// The vector owns the regions and is cut to the ones written. With the record's pointer cleared,
// runs can be returned, kept and compared without one pointing at another's array.
struct MotionRun {
  bizcard_status status;
  bizcard_motion_result result;  // regions set to null once the run is over
  std::vector<bizcard_rect> regions;
};

// Runs one call with room for the maximum number of regions. It asserts nothing itself: a refused
// call comes back as a status and an empty vector, so callers check the status before trusting the
// figures.
MotionRun RunMotion(const bizcard_frame& current, const bizcard_frame& previous,
                    const bizcard_motion_options* options) {
  MotionRun run{};
  run.regions.resize(BIZCARD_MAX_MOTION_REGIONS);
  // Init comes before the array and its capacity are filled in, so it cannot overwrite them.
  bizcard_motion_result_init(&run.result);
  run.result.regions = run.regions.data();
  run.result.region_capacity = run.regions.size();
  run.status = bizcard_motion(&current, &previous, options, &run.result);
  // The cap matters if the call reports more regions than it had room for: a bare resize would
  // then grow the vector with zeroed rectangles that nobody wrote.
  run.regions.resize(std::min(run.result.regions_written, run.regions.size()));
  run.result.regions = nullptr;
  return run;
}

// Default options except for the dump directory. Only the pointer goes into the options, so the
// caller's string has to live until the call returns.
MotionRun RunDumping(const bizcard_frame& current, const bizcard_frame& previous,
                     const char* directory) {
  bizcard_motion_options o;
  bizcard_motion_options_init(&o);
  o.dump_directory = directory;
  return RunMotion(current, previous, &o);
}

// Both macros read the names actual, expected and what from the function around them, so they work
// only inside ExpectSameMotion and are undefined right after it.
#define EXPECT_SAME_FIELD(field) \
  EXPECT_EQ(actual.result.field, expected.result.field) << what << ": " #field
#define EXPECT_SAME_BITS(field)                             \
  EXPECT_EQ(std::bit_cast<uint64_t>(actual.result.field),   \
            std::bit_cast<uint64_t>(expected.result.field)) \
      << what << ": " #field " " << actual.result.field << " against " << expected.result.field

// Every field of two runs bit for bit, the dump counts only when `dumpCounts`.
void ExpectSameMotion(const MotionRun& actual, const MotionRun& expected, bool dumpCounts,
                      const std::string& what) {
  EXPECT_EQ(actual.status, expected.status) << what;
  EXPECT_SAME_FIELD(status);
  EXPECT_SAME_FIELD(moved);
  EXPECT_SAME_FIELD(steady);
  EXPECT_SAME_BITS(moved_share);
  EXPECT_SAME_FIELD(region_count);
  EXPECT_SAME_FIELD(regions_written);
  EXPECT_SAME_BITS(brightness_shift);
  EXPECT_SAME_BITS(gain);
  EXPECT_SAME_BITS(noise);
  EXPECT_SAME_FIELD(scale);
  // Passed as false when only one of the runs was asked for bitmaps, or when one of them failed to
  // write its own: there 2 written against 0 is expected and says nothing about the measurement.
  if (dumpCounts) {
    EXPECT_SAME_FIELD(dumps_written);
    EXPECT_SAME_FIELD(dumps_failed);
    EXPECT_SAME_FIELD(dump_failure);
  }
  EXPECT_TRUE(bizcard_api_test::BytesOf(actual.regions.data(), actual.regions.size()) ==
              bizcard_api_test::BytesOf(expected.regions.data(), expected.regions.size()))
      << what << ": the regions differ";
}

#undef EXPECT_SAME_FIELD
#undef EXPECT_SAME_BITS

// A card on the desk, and the same card moved by `dx`, `dy` and turned by `turn` degrees.
struct Pair {
  // The earlier frame is declared first, and the brace initialisers in CardPair and ThreeCards
  // rely on that. bizcard_motion takes the current frame first, so the two are easy to swap at a
  // call.
  Grey previous;
  Grey current;
};

// The card starts at the frame's centre at 20 degrees, its last argument growing with the width:
// 0.35 * 640 = 224. With dx 6, dy 3 and turn 2 in 640 x 480 it goes from (320, 240) at 20 degrees
// to (326, 243) at 22. With all three 0 the two frames differ only by their cameras.
Pair CardPair(int32_t width, int32_t height, double dx, double dy, double turn, uint32_t seed,
              Camera currentCamera = Camera{}) {
  Scene before;
  before.shapes = {Card(0.5 * width, 0.5 * height, 20, 205.0, 0.35 * width)};
  Scene after;
  after.shapes = {Card(0.5 * width + dx, 0.5 * height + dy, 20 + turn, 205.0, 0.35 * width)};
  // Overwrites any seed the caller put in currentCamera, so the two frames of a pair are always
  // shot with different seeds. That is why the callers can leave a 0 there.
  currentCamera.seed = seed + 1;
  return Pair{Shoot(width, height, before, Camera{1.0, 0.0, 2.0, seed}),
              Shoot(width, height, after, currentCamera)};
}

// Three cards, each moved its own way: three regions at least.
Pair ThreeCards() {
  // The first card goes 10 to the right, the second 10 down, and the third stays in place but
  // turns by 10 degrees, so a sideways, a downward and a turning movement are in one pair.
  Scene before;
  before.shapes = {Card(140, 120, 10), Card(470, 130, -25), Card(330, 360, 60)};
  Scene after;
  after.shapes = {Card(150, 120, 10), Card(470, 140, -25), Card(330, 360, 70)};
  return Pair{Shoot(640, 480, before, Camera{1.0, 0.0, 2.0, 3}),
              Shoot(640, 480, after, Camera{1.0, 0.0, 2.0, 4})};
}

// Shared ground for the tests: a temporary directory with an "out" folder in it, options that ask
// for dumps there, and the library's test hooks put back after each test.
class ApiMotion : public bizcard_test::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // "out" is a relative path, so the base class has to set up the temporary directory first.
    fs::create_directory("out");
    bizcard_motion_options_init(&dumping_);
    dumping_.dump_directory = "out";
  }
  void TearDown() override {
    // The hooks are global to the process, not part of the fixture. Resetting them here covers a
    // test that ends early; otherwise the next one would run with a refused request or with the
    // portable kernels.
    bizcard::HeapRefuseNth(0);
    bizcard::ForcePortableKernels(false);
    InTempDir::TearDown();
  }

  // Calls bizcard_motion with a scribbled record and a guarded region array and checks what a
  // refusal leaves: the status, in the record too, every figure 0, the array and its capacity
  // as they were, no block obtained, no file.
  void ExpectRefused(const bizcard_frame* current, const bizcard_frame* previous,
                     const bizcard_motion_options* options, bizcard_status expected,
                     const std::string& what) {
    bizcard_rect regions[4];
    std::memset(regions, kGuard, sizeof regions);
    bizcard_motion_result r;
    bizcard_motion_result_init(&r);
    r.regions = regions;
    r.region_capacity = 4;
    // After init, not before it: the zeros checked below must come from the call itself and not
    // from a record that was clean to begin with.
    Scribble(&r);
    // Reset right before the call and read right after it, so the figures span the call alone.
    bizcard::HeapResetStats();
    EXPECT_EQ(bizcard_motion(current, previous, options, &r), expected) << what;
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    // These three are the caller's input. The call clears the figures around them but must leave
    // them standing, or the record could not be used for another call.
    EXPECT_EQ(r.struct_size, sizeof r) << what;
    EXPECT_EQ(r.regions, regions) << what;
    EXPECT_EQ(r.region_capacity, 4u) << what;
    EXPECT_EQ(r.status, expected) << what;
    EXPECT_EQ(r.moved, 0) << what;
    EXPECT_EQ(r.steady, 0) << what;
    EXPECT_EQ(r.moved_share, 0.0) << what;
    EXPECT_EQ(r.region_count, 0u) << what;
    EXPECT_EQ(r.regions_written, 0u) << what;
    EXPECT_EQ(r.brightness_shift, 0.0) << what;
    EXPECT_EQ(r.gain, 0.0) << what;
    EXPECT_EQ(r.noise, 0.0) << what;
    EXPECT_EQ(r.scale, 0) << what;
    EXPECT_EQ(r.dumps_written, 0) << what;
    EXPECT_EQ(r.dumps_failed, 0) << what;
    EXPECT_EQ(r.dump_failure, BIZCARD_DUMP_OK) << what;
    EXPECT_TRUE(Untouched(regions, 4)) << what;
    // Together the two counts say that a refusal is decided before any memory is asked for:
    // nothing was obtained, and no request was made that failed.
    EXPECT_EQ(stats.obtainedBlocks, 0) << what;
    EXPECT_EQ(stats.refusedBlocks, 0) << what;
    EXPECT_TRUE(fs::is_empty("out")) << what;
  }

  // A fresh directory for one call's dumps.
  std::string Fresh() {
    // The folders run-0, run-1 and so on lie beside "out", so they do not disturb the checks that
    // "out" is empty. The number starts again with each test, since googletest builds a new
    // fixture object for each.
    const fs::path path = dir() / ("run-" + std::to_string(runs_++));
    fs::create_directory(path);
    return path.string();
  }

  // Valid options that do ask for bitmaps. A refused call given these must still leave "out"
  // empty, which options without a directory could not show.
  bizcard_motion_options dumping_{};
  // One byte: the frames of the refusal rows point here and must never be read.
  std::unique_ptr<uint8_t[]> byte_{new uint8_t[1]{42}};

 private:
  int runs_ = 0;
};

// Without a record of the right size there is nowhere to report to, so the return value is the
// only sign: the record, the region array, the heap and the dump folder stay as they were.
TEST_F(ApiMotion, ABadResultRecordIsLeftAsItWas) {
  const bizcard_frame good = Described(byte_.get(), 640, 480, 640, 1);
  bizcard_motion_options empty = dumping_;
  empty.dump_directory = "";
  bizcard::HeapResetStats();
  EXPECT_EQ(bizcard_motion(&good, &good, &dumping_, nullptr), BIZCARD_BAD_RECORD);
  EXPECT_EQ(bizcard_motion(nullptr, nullptr, &empty, nullptr), BIZCARD_BAD_RECORD);
  // The size has to match exactly: one byte less and one byte more are both refused, and so is the
  // size of the locator's result, which this test thereby requires to differ.
  for (size_t size : {size_t{0}, sizeof(bizcard_motion_result) - 1,
                      sizeof(bizcard_motion_result) + 1, sizeof(bizcard_locate_result)}) {
    bizcard_rect regions[2];
    std::memset(regions, kGuard, sizeof regions);
    bizcard_motion_result r;
    bizcard_motion_result_init(&r);
    r.regions = regions;
    r.region_capacity = 2;
    Scribble(&r);
    // Set last, because init fills in the correct size. The snapshot below is then taken with the
    // wrong size already in place.
    r.struct_size = size;
    const bizcard_test::Bytes before = bizcard_api_test::BytesOf(&r);
    EXPECT_EQ(bizcard_motion(&good, &good, &dumping_, &r), BIZCARD_BAD_RECORD) << size;
    // The empty dump directory would earn the same status by itself, so the status cannot tell
    // which check came first. The unchanged bytes can: a refusal for the options writes its status
    // into the record.
    EXPECT_EQ(bizcard_motion(nullptr, &good, &empty, &r), BIZCARD_BAD_RECORD) << size;
    EXPECT_TRUE(bizcard_api_test::BytesOf(&r) == before) << size;
    EXPECT_TRUE(Untouched(regions, 2)) << size;
  }
  EXPECT_EQ(bizcard::HeapGetStats().obtainedBlocks, 0);
  EXPECT_TRUE(fs::is_empty("out"));
}

TEST_F(ApiMotion, EachFrameFaultIsRefusedInTheHeadersOrder) {
  // Null frame, layout (of either frame), size mismatch, the locator's sizes (too small before
  // too large), the area: each row has the faults after its own too, which must not show.
  const uint8_t* b = byte_.get();
  const bizcard_frame good = Described(b, 640, 480, 640, 1);
  const bizcard_frame nullPixels = Described(nullptr, 640, 480, 640, 1);
  const bizcard_frame unstepped = Described(b, 640, 480, 640, 0);
  // A row step of 639 under a width of 640 makes each row begin on the last pixel of the one
  // before.
  const bizcard_frame overlapping = Described(b, 640, 480, 639, 1);
  // Its row step matches its own width, so its layout is in order and only the comparison with the
  // 640 columns of the other frame can fail.
  const bizcard_frame otherSize = Described(b, 641, 480, 641, 1);
  const bizcard_frame small = Described(b, 63, 480, 63, 1);
  const bizcard_frame smallStepZero = Described(b, 63, 480, 63, 0);
  // 64 * 65537 is about 4.2 million pixels, far below the 2^28 of the next frame, so it is the
  // height that gets it refused.
  const bizcard_frame tall = Described(b, 64, 65537, 64, 1);
  // 16384 * 16385 = 268451840, which is 2^28 + 16384. The height is far from the 65537 refused
  // above, so here the pixel count decides.
  const bizcard_frame tooMany = Described(b, 16384, 16385, 16384, 1);
  // Too few rows and too many columns at once, to pin which of the two statuses wins.
  const bizcard_frame wideSmall = Described(b, 262146, 63, 262146, 1);
  bizcard_motion_options outside;
  bizcard_motion_options_init(&outside);
  // Its right edge at 700 lies past column 640. The area is checked last, so rows above the final
  // one can carry it as a fault that must stay hidden.
  outside.area = bizcard_rect{0, 0, 700, 480};
  const struct {
    const char* name;
    const bizcard_frame* current;
    const bizcard_frame* previous;
    const bizcard_motion_options* options;
    bizcard_status status;
  } rows[] = {
      {"NULL current", nullptr, &good, nullptr, BIZCARD_NULL_FRAME},
      {"NULL previous", &good, nullptr, nullptr, BIZCARD_NULL_FRAME},
      {"NULL pixels, the other's step 0", &nullPixels, &unstepped, nullptr, BIZCARD_NULL_FRAME},
      {"step 0 of the previous, a size mismatch", &otherSize, &unstepped, nullptr,
       BIZCARD_BAD_LAYOUT},
      {"rows overlap in the current", &overlapping, &good, nullptr, BIZCARD_BAD_LAYOUT},
      {"sizes differ, both too small", &small, &good, nullptr, BIZCARD_SIZE_MISMATCH},
      {"sizes differ", &good, &otherSize, &outside, BIZCARD_SIZE_MISMATCH},
      {"63 columns, the area outside", &small, &small, &outside, BIZCARD_FRAME_TOO_SMALL},
      {"63 columns, step 0 of one", &small, &smallStepZero, nullptr, BIZCARD_BAD_LAYOUT},
      {"63 rows, 262146 columns: too small first", &wideSmall, &wideSmall, nullptr,
       BIZCARD_FRAME_TOO_SMALL},
      {"65537 rows", &tall, &tall, nullptr, BIZCARD_FRAME_TOO_LARGE},
      {"2^28 + 16384 pixels", &tooMany, &tooMany, nullptr, BIZCARD_FRAME_TOO_LARGE},
      {"the area past the right edge", &good, &good, &outside, BIZCARD_BAD_AREA},
  };
  for (const auto& row : rows) {
    ExpectRefused(row.current, row.previous, row.options, row.status, row.name);
  }
}

TEST_F(ApiMotion, InvalidOptionsAreRefusedBeforeTheFrames) {
  bizcard_motion_options base;
  bizcard_motion_options_init(&base);
  std::vector<std::pair<std::string, bizcard_motion_options>> rows;
  // Each row is a fresh copy of the defaults with one field spoiled, so the refusal can have no
  // other cause.
  auto add = [&](const std::string& name, auto change) {
    bizcard_motion_options o = base;
    change(o);
    rows.emplace_back(name, o);
  };
  // The smallest positive double. Its negative is the closest value below 0, so a bounds check
  // with some slack in it would let it through.
  const double tiny = std::numeric_limits<double>::denorm_min();
  add("struct_size 0", [](auto& o) { o.struct_size = 0; });
  add("struct_size one short", [](auto& o) { o.struct_size = sizeof o - 1; });
  add("struct_size 8 more", [](auto& o) { o.struct_size = sizeof o + 8; });
  add("struct_size of bizcard_options", [](auto& o) { o.struct_size = sizeof(bizcard_options); });
  add("an empty dump directory", [](auto& o) { o.dump_directory = ""; });
  // 0 itself is out for this factor, though the smallest positive double is taken in the bounds
  // test below. For the share and the drift tolerance 0 is allowed.
  add("noise_factor 0", [](auto& o) { o.noise_factor = 0.0; });
  add("noise_factor negative", [](auto& o) { o.noise_factor = -4.0; });
  add("noise_factor NaN", [](auto& o) { o.noise_factor = kNaN; });
  add("min_region_share negative", [tiny](auto& o) { o.min_region_share = -tiny; });
  // The next double after 1.0, that is 1 + 2^-52. A share of exactly 1 is valid.
  add("min_region_share above 1", [](auto& o) { o.min_region_share = std::nextafter(1.0, 2.0); });
  add("min_region_share NaN", [](auto& o) { o.min_region_share = kNaN; });
  add("drift_tolerance negative", [tiny](auto& o) { o.drift_tolerance = -tiny; });
  add("drift_tolerance NaN", [](auto& o) { o.drift_tolerance = kNaN; });
  const bizcard_frame good = Described(byte_.get(), 640, 480, 640, 1);
  const bizcard_frame unstepped = Described(byte_.get(), 640, 480, 640, 0);
  const bizcard_frame small = Described(byte_.get(), 63, 63, 63, 1);
  // Each of the 13 faults meets four current frames: a sound one, one with step 0, one too small
  // and NULL. The last three would answer with a status of their own if the frames were looked at
  // first, so BIZCARD_BAD_RECORD in all 52 calls proves the order.
  for (const auto& [name, options] : rows) {
    for (const bizcard_frame* frame :
         {&good, &unstepped, &small, static_cast<const bizcard_frame*>(nullptr)}) {
      ExpectRefused(frame, &good, &options, BIZCARD_BAD_RECORD, name);
    }
  }
}

TEST_F(ApiMotion, AreasOutsideTheFrameOrSmallerThan64AreRefused) {
  const bizcard_frame good = Described(byte_.get(), 640, 480, 640, 1);
  // The all-zero area is absent because it means the whole frame; one with only some zeros gets no
  // such reading. The INT_MIN and INT_MAX rows catch sides computed in 32 bits: INT_MIN - INT_MAX
  // would wrap to 1. The last row lies inside the frame but measures 63 x 63.
  const bizcard_rect areas[] = {
      {-1, 0, 640, 480},
      {0, -1, 640, 480},
      {0, 0, 641, 480},
      {0, 0, 640, 481},
      {0, 0, 63, 480},
      {0, 0, 640, 63},
      {100, 100, 100, 100},
      {300, 0, 200, 480},
      {0, 0, 0, 480},
      {0, 0, 640, 0},
      {INT_MIN, 0, INT_MAX, 480},
      {INT_MAX, 0, INT_MIN, 480},
      {0, INT_MAX, 640, INT_MIN},
      {577, 417, 640, 480},
  };
  for (const bizcard_rect& a : areas) {
    bizcard_motion_options o;
    bizcard_motion_options_init(&o);
    o.area = a;
    ExpectRefused(&good, &good, &o, BIZCARD_BAD_AREA,
                  "area " + std::to_string(a.left) + "," + std::to_string(a.top) + " - " +
                      std::to_string(a.right) + "," + std::to_string(a.bottom));
  }
}

TEST_F(ApiMotion, OnlyTheAreaIsMeasured) {
  // A card moved in the right half: an area over the left half sees nothing, one over the
  // right half sees it in frame pixels within itself; the whole frame given as an area is the
  // all-zero area, which is NULL options.
  Scene before;
  before.shapes = {Card(480, 240, 15)};
  Scene after;
  after.shapes = {Card(490, 244, 15)};
  const Grey previous = Shoot(640, 480, before, Camera{1.0, 0.0, 2.0, 1});
  const Grey current = Shoot(640, 480, after, Camera{1.0, 0.0, 2.0, 2});
  const bizcard_frame pf = Packed(previous);
  const bizcard_frame cf = Packed(current);
  bizcard_motion_options o;
  bizcard_motion_options_init(&o);

  // The area ends 180 columns short of the card's centre at 480, so its pixels differ between the
  // frames by camera noise alone.
  o.area = bizcard_rect{0, 0, 300, 480};
  const MotionRun left = RunMotion(cf, pf, &o);
  ASSERT_EQ(left.status, BIZCARD_JUDGED);
  EXPECT_EQ(left.result.moved, 0);
  EXPECT_EQ(left.result.steady, 1);

  // An odd corner on purpose: neither 333 nor 65 is a multiple of 4, so regions laid out from the
  // frame's corner instead of the area's would fail the remainder checks below.
  o.area = bizcard_rect{333, 65, 637, 470};
  const MotionRun right = RunMotion(cf, pf, &o);
  ASSERT_EQ(right.status, BIZCARD_JUDGED);
  EXPECT_EQ(right.result.moved, 1);
  // Without this the loop would pass on an empty list.
  ASSERT_FALSE(right.regions.empty());
  for (const bizcard_rect& r : right.regions) {
    EXPECT_GE(r.left, 333);
    EXPECT_GE(r.top, 65);
    EXPECT_LE(r.right, 637);
    EXPECT_LE(r.bottom, 470);
    // Region corners sit on a grid of scale pixels that starts at the area's corner: with a scale
    // of 4, a left edge of 341 is 333 + 2 * 4. The right and bottom edges are held only to the
    // area, whose 405 rows are no multiple of 4.
    EXPECT_EQ((r.left - 333) % right.result.scale, 0);
    EXPECT_EQ((r.top - 65) % right.result.scale, 0);
    EXPECT_LT(r.left, r.right);
    EXPECT_LT(r.top, r.bottom);
  }

  o.area = bizcard_rect{0, 0, 640, 480};
  const MotionRun whole = RunMotion(cf, pf, &o);
  o.area = bizcard_rect{0, 0, 0, 0};
  ExpectSameMotion(whole, RunMotion(cf, pf, &o), true, "the whole frame, all zeros");
  ExpectSameMotion(whole, RunMotion(cf, pf, nullptr), true, "the whole frame, NULL options");
  // Shows that the two comparisons above were made on a run that found something and not on three
  // empty results.
  EXPECT_EQ(whole.result.moved, 1);
}

TEST_F(ApiMotion, LayoutsAndKernelsChangeNothing) {
  // Every field, every region and every bitmap byte of the packed frames' call, with each
  // frame in its own layout and either build of the kernels.
  const std::vector<std::pair<std::string, Pair>> pairs = {
      {"card moved, 640 x 480", CardPair(640, 480, 6, 3, 2, 1)},
      {"gain 1.2, 640 x 480", CardPair(640, 480, 0, 0, 0, 3, Camera{1.2, 0.0, 2.0, 0})},
      {"card moved, 67 x 65", CardPair(67, 65, 3, 0, 0, 5)},
      {"three cards", ThreeCards()},
  };
  // The 67 x 65 pair is there for the leftovers: in steps of 4 it leaves 3 columns and 1 row over,
  // which is where a fast kernel and a portable one are most likely to part.
  for (const auto& [name, pair] : pairs) {
    const bizcard_frame pf = Packed(pair.previous);
    const bizcard_frame cf = Packed(pair.current);
    const std::string packedDir = Fresh();
    // The reference run, made before any kernels are forced. What follows must match it exactly,
    // dump counts included, as those runs write bitmaps too.
    const MotionRun packed = RunDumping(cf, pf, packedDir.c_str());
    const Files packedFiles = ReadFiles(packedDir);
    // If the reference wrote nothing, comparing files would hold for two empty sets.
    ASSERT_EQ(packedFiles.size(), 2u) << name;
    uint32_t seed = 1;
    for (bool portable : {false, true}) {
      bizcard::ForcePortableKernels(portable);
      for (size_t k = 0; k < std::size(bizcard_api_test::kLayouts); ++k) {
        const Layout currentLayout = bizcard_api_test::kLayouts[k];
        // The offset of 3 wraps around the table, so for each kernel build every layout serves
        // once for the current and once for the previous frame, usually next to a different one.
        const Layout previousLayout =
            bizcard_api_test::kLayouts[(k + 3) % std::size(bizcard_api_test::kLayouts)];
        const std::string what = name + ", " + bizcard_api_test::LayoutName(currentLayout) +
                                 " and " + bizcard_api_test::LayoutName(previousLayout) +
                                 (portable ? ", portable kernels" : ", fastest kernels");
        const LaidOut current(pair.current, currentLayout, seed++);
        const LaidOut previous(pair.previous, previousLayout, seed++);
        const std::string mine = Fresh();
        const MotionRun run = RunDumping(current.frame(), previous.frame(), mine.c_str());
        ExpectSameMotion(run, packed, true, what);
        bizcard_api_test::ExpectSameFiles(ReadFiles(mine), packedFiles, what);
        // Removed at once, so the folders of the many combinations do not pile up.
        fs::remove_all(mine);
      }
    }
    // The next pair's reference run comes straight after this and has to use the default kernels
    // again.
    bizcard::ForcePortableKernels(false);
  }
}

TEST_F(ApiMotion, AFrameAgainstItselfIsSteady) {
  // One buffer for both frames, and two frames overlapping in memory by all but a row.
  const Pair pair = CardPair(640, 480, 0, 0, 0, 7);
  const bizcard_frame frame = Packed(pair.previous);
  const MotionRun same = RunMotion(frame, frame, nullptr);
  ASSERT_EQ(same.status, BIZCARD_JUDGED);
  EXPECT_EQ(same.result.moved, 0);
  EXPECT_EQ(same.result.steady, 1);
  EXPECT_EQ(same.result.moved_share, 0.0);
  EXPECT_EQ(same.result.brightness_shift, 0.0);
  // Exact, not approximate: identical pixels must give a gain of 1 and a shift of 0 with no
  // rounding left over. The noise is only held between 0 and 0.5.
  EXPECT_EQ(same.result.gain, 1.0);
  EXPECT_GE(same.result.noise, 0.0);
  EXPECT_LT(same.result.noise, 0.5);
  EXPECT_EQ(same.result.scale, 4);
  // Starts one row, 640 bytes, into the same buffer and has 479 rows, so it ends at 640 + 479 *
  // 640 = 307200, the end of the 640 x 480 pixels. Only the status is checked, as the card is now
  // one row off between the two.
  const bizcard_frame lower = Described(pair.previous.pixels.data() + 640, 640, 479, 640, 1);
  const bizcard_frame upper = Described(pair.previous.pixels.data(), 640, 479, 640, 1);
  EXPECT_EQ(RunMotion(lower, upper, nullptr).status, BIZCARD_JUDGED);
}

TEST_F(ApiMotion, TheSmallestAndLargestSidesAreJudged) {
  // 64 is the smallest side accepted, 63 being refused in the tests above. The last entry pairs
  // the widest frame with the fewest rows.
  const struct {
    int32_t width, height;
  } sizes[] = {{64, 64}, {64, 480}, {640, 64}, {BIZCARD_LOCATE_MAX_WIDTH, 64}};
  for (const auto& s : sizes) {
    const std::string what = std::to_string(s.width) + " x " + std::to_string(s.height);
    // Two unrelated random frames have no outcome known in advance, so what follows checks only
    // rules that hold for any result: moved goes with having regions, the share lies within 0 and
    // 1, and the memory is given back.
    const Grey one{s.width, s.height, bizcard_test::RandomFrame(s.width, s.height, 3)};
    const Grey other{s.width, s.height, bizcard_test::RandomFrame(s.width, s.height, 4)};
    bizcard::HeapResetStats();
    const MotionRun run = RunMotion(Packed(one), Packed(other), nullptr);
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(run.status, BIZCARD_JUDGED) << what;
    EXPECT_EQ(run.result.moved, run.result.region_count > 0 ? 1 : 0) << what;
    EXPECT_GE(run.result.moved_share, 0.0) << what;
    EXPECT_LE(run.result.moved_share, 1.0) << what;
    EXPECT_EQ(run.result.scale, 4) << what;
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks) << what;
    // run.regions is still alive at this point, so the figure has to cover the library's own
    // blocks and not the test's vectors.
    EXPECT_EQ(stats.liveBytes, 0u) << what;
  }
}

TEST_F(ApiMotion, RegionsGoIntoAsMuchOfTheArrayAsItHolds) {
  // Three cards moved: arrays of no room, of one, of all but one, of all and more, and none at
  // all. The entries after the ones written keep their bytes.
  const Pair three = ThreeCards();
  const bizcard_frame pf = Packed(three.previous);
  const bizcard_frame cf = Packed(three.current);
  const MotionRun whole = RunMotion(cf, pf, nullptr);
  ASSERT_EQ(whole.status, BIZCARD_JUDGED);
  const size_t count = whole.result.region_count;
  // Needed by the capacities below: with 3 regions they are 0, 1, 2, 3 and the maximum, so there
  // is a real case between one and all of them.
  ASSERT_GE(count, 3u);
  ASSERT_EQ(whole.regions.size(), count);
  for (size_t k = 1; k < count; ++k) {
    const auto area = [](const bizcard_rect& r) {
      // The product is taken in 64 bits. The loop looks at each neighbouring pair, which with
      // three regions or more reaches every one of them, and asks that none is empty.
      return int64_t{r.right - r.left} * (r.bottom - r.top);
    };
    EXPECT_GT(area(whole.regions[k - 1]), 0);
    EXPECT_GT(area(whole.regions[k]), 0);
  }
  // Two entries past the capacity the call is told about. They are real memory, so a write beyond
  // the capacity shows as changed guard bytes, and with capacity 0 the array still has an address,
  // unlike the NULL case further down.
  constexpr size_t kSpare = 2;
  for (size_t capacity :
       {size_t{0}, size_t{1}, count - 1, count, size_t{BIZCARD_MAX_MOTION_REGIONS}}) {
    const std::string what = "capacity " + std::to_string(capacity);
    std::vector<bizcard_rect> regions(capacity + kSpare);
    std::memset(regions.data(), kGuard, regions.size() * sizeof(bizcard_rect));
    bizcard_motion_result r;
    bizcard_motion_result_init(&r);
    r.regions = regions.data();
    r.region_capacity = capacity;
    EXPECT_EQ(bizcard_motion(&cf, &pf, nullptr, &r), BIZCARD_JUDGED) << what;
    // With 3 regions and a capacity of 2 the record says region_count 3 and regions_written 2, so
    // a caller can tell that its array was too short. The moved share must not depend on the room
    // either.
    const size_t written = std::min(capacity, count);
    EXPECT_EQ(r.region_count, count) << what;
    EXPECT_EQ(r.regions_written, written) << what;
    EXPECT_EQ(r.regions, regions.data()) << what;
    EXPECT_EQ(r.region_capacity, capacity) << what;
    EXPECT_EQ(std::bit_cast<uint64_t>(r.moved_share),
              std::bit_cast<uint64_t>(whole.result.moved_share))
        << what;
    EXPECT_TRUE(bizcard_api_test::BytesOf(regions.data(), written) ==
                bizcard_api_test::BytesOf(whole.regions.data(), written))
        << what;
    EXPECT_TRUE(Untouched(regions.data() + written, regions.size() - written)) << what;
  }
  // With a NULL array the capacity is ignored, even SIZE_MAX, which would overflow if multiplied
  // by the size of a rectangle. The count still comes back, so a caller can ask for it without
  // supplying an array.
  for (size_t capacity : {size_t{0}, size_t{5}, SIZE_MAX}) {
    bizcard_motion_result r;
    bizcard_motion_result_init(&r);
    r.regions = nullptr;
    r.region_capacity = capacity;
    EXPECT_EQ(bizcard_motion(&cf, &pf, nullptr, &r), BIZCARD_JUDGED) << capacity;
    EXPECT_EQ(r.regions_written, 0u) << capacity;
    EXPECT_EQ(r.region_count, count) << capacity;
    EXPECT_EQ(r.region_capacity, capacity) << capacity;
  }
}

TEST_F(ApiMotion, EachHeapRequestRefusedInTurn) {
  // Refusing request n = 1, 2, ... until a call makes no more requests than were let through:
  // each refused call answers NO_MEMORY with nothing moved and gives every block back; the
  // first call that is not refused is the plain call.
  const Pair pair = CardPair(640, 480, 10, 0, 0, 9);
  const bizcard_frame pf = Packed(pair.previous);
  const bizcard_frame cf = Packed(pair.current);
  const MotionRun whole = RunMotion(cf, pf, nullptr);
  // With movement in the pair, the zeros expected of refused calls differ from what the plain call
  // gives.
  ASSERT_EQ(whole.result.moved, 1);
  constexpr long kMostRequests = 100;  // far more than a call takes
  long refusals = 0;
  for (long nth = 1; nth <= kMostRequests; ++nth) {
    SCOPED_TRACE("refusing request " + std::to_string(nth));
    const std::string mine = Fresh();
    bizcard_rect regions[BIZCARD_MAX_MOTION_REGIONS];
    std::memset(regions, kGuard, sizeof regions);
    bizcard_motion_result r;
    bizcard_motion_result_init(&r);
    r.regions = regions;
    r.region_capacity = BIZCARD_MAX_MOTION_REGIONS;
    // A copy of the fixture's options, pointed at a folder of this round's own, so files left by
    // one refused call cannot be taken for another's.
    bizcard_motion_options options = dumping_;
    options.dump_directory = mine.c_str();
    bizcard::HeapResetStats();
    // Armed after the statistics are reset and disarmed right after the call, so that only
    // requests made by bizcard_motion can be refused.
    bizcard::HeapRefuseNth(nth);
    const bizcard_status status = bizcard_motion(&cf, &pf, &options, &r);
    bizcard::HeapRefuseNth(0);
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks);
    EXPECT_EQ(stats.liveBytes, 0u);
    // A refused call may have written both bitmaps, one or none, depending on how far it got. What
    // it may not leave is a file under another name.
    for (const auto& [name, bytes] : ReadFiles(mine)) {
      EXPECT_TRUE(name == kMotionDumps[0] || name == kMotionDumps[1]) << name;
    }
    // Nothing was refused, so the call needed fewer than nth requests and ran to its end. Dump
    // counts are left out of the comparison, as the reference run wrote no bitmaps.
    if (stats.refusedBlocks == 0) {
      MotionRun run{
          status, r,
          std::vector<bizcard_rect>(
              regions, regions + std::min<size_t>(r.regions_written, BIZCARD_MAX_MOTION_REGIONS))};
      run.result.regions = nullptr;
      ExpectSameMotion(run, whole, false, "no request refused");
      break;
    }
    ++refusals;
    EXPECT_EQ(stats.refusedBlocks, 1);
    EXPECT_EQ(status, BIZCARD_NO_MEMORY);
    EXPECT_EQ(r.status, BIZCARD_NO_MEMORY);
    EXPECT_EQ(r.moved, 0);
    EXPECT_EQ(r.steady, 0);
    EXPECT_EQ(r.region_count, 0u);
    EXPECT_EQ(r.regions_written, 0u);
    EXPECT_EQ(r.moved_share, 0.0);
    EXPECT_TRUE(Untouched(regions, BIZCARD_MAX_MOTION_REGIONS));
    // The scale is known before any memory; the fit once the places are, or not at all.
    EXPECT_EQ(r.scale, whole.result.scale);
    // A gain of 0 stands for "not fitted yet". The three fit figures appear together: either they
    // are still 0, or they already equal the plain call's exactly.
    const bool fitted = r.gain != 0.0;
    EXPECT_EQ(r.noise != 0.0, fitted);
    if (fitted) {
      EXPECT_EQ(r.brightness_shift, whole.result.brightness_shift);
      EXPECT_EQ(r.gain, whole.result.gain);
      EXPECT_EQ(r.noise, whole.result.noise);
    }
  }
  EXPECT_GE(refusals, 2) << "the working memory and the regions' are two requests";
  // Also catches the loop running out: had no round got through unrefused, there would be exactly
  // kMostRequests refusals and the comparison with the plain call would never have been made.
  EXPECT_LT(refusals, kMostRequests);
}

TEST_F(ApiMotion, BitmapsGoUnderTheirOwnNamesAtThePlacesSize) {
  const Pair pair = CardPair(640, 480, 10, 0, 0, 11);
  const bizcard_frame pf = Packed(pair.previous);
  const bizcard_frame cf = Packed(pair.current);
  // None unless asked for, anywhere.
  bizcard_motion_options quiet;
  bizcard_motion_options_init(&quiet);
  const MotionRun plain = RunMotion(cf, pf, &quiet);
  EXPECT_EQ(plain.result.dumps_written, 0);
  EXPECT_EQ(plain.result.dumps_failed, 0);
  EXPECT_TRUE(fs::is_empty("out"));
  EXPECT_EQ(bizcard_test::ListFiles(dir()), std::vector<std::string>{});

  const MotionRun run = RunDumping(cf, pf, "out");
  // Asking for bitmaps must not alter the measurement; only the dump counts may differ.
  ExpectSameMotion(run, plain, false, "dumping");
  EXPECT_EQ(run.result.dumps_written, 2);
  EXPECT_EQ(run.result.dumps_failed, 0);
  EXPECT_EQ(run.result.dump_failure, BIZCARD_DUMP_OK);
  const Files files = ReadFiles("out");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    names.push_back(name);
    // The reads below reach up to byte 25, so a shorter file has to stop the test here.
    ASSERT_GE(bytes.size(), 26u) << name;
    EXPECT_EQ(bytes[0], 'B') << name;
    EXPECT_EQ(bytes[1], 'M') << name;
    // In a BMP header the width is at byte 18 and the height at byte 22, both little-endian. One
    // pixel stands for a 4 x 4 block, giving 160 x 120. A top-down bitmap would store a negative
    // height and fail here.
    EXPECT_EQ(Little32(bytes.data() + 18), 640u / 4) << name;
    EXPECT_EQ(Little32(bytes.data() + 22), 480u / 4) << name;
  }
  EXPECT_EQ(names, kMotionDumps);

  // A directory that does not exist, and a path longer than the writer takes.
  const std::string missing = (dir() / "missing").string();
  const std::string tooLong = (dir() / std::string(5000, 'd')).string();
  const struct {
    const std::string* path;
    int failure;
  } rows[] = {{&missing, BIZCARD_DUMP_NO_FOLDER}, {&tooLong, BIZCARD_DUMP_PATH_TOO_LONG}};
  for (const auto& row : rows) {
    // A dump that cannot be written is no failure of the call: both bitmaps count as failed and
    // the first cause is named, while status, figures and regions equal those of the run without
    // dumps.
    const MotionRun failed = RunDumping(cf, pf, row.path->c_str());
    EXPECT_EQ(failed.result.dumps_written, 0) << *row.path;
    EXPECT_EQ(failed.result.dumps_failed, 2) << *row.path;
    EXPECT_EQ(failed.result.dump_failure, row.failure) << *row.path;
    ExpectSameMotion(failed, plain, false, "failed dumps");
  }
  // The library does not create a missing folder on its own.
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(bizcard_test::ListFiles(dir()), std::vector<std::string>{});
}

TEST_F(ApiMotion, OptionsOnTheirBoundsAreTaken) {
  // The defaults are NULL options; every bound is inclusive. A share of 1 keeps no region
  // short of the whole area; a drift tolerance of 0 is steady only without any shift.
  const Pair pair = CardPair(640, 480, 10, 0, 0, 13, Camera{1.0, 3.0, 2.0, 0});
  const bizcard_frame pf = Packed(pair.previous);
  const bizcard_frame cf = Packed(pair.current);
  bizcard_motion_options base;
  bizcard_motion_options_init(&base);
  EXPECT_EQ(base.noise_factor, BIZCARD_MOTION_NOISE_FACTOR);
  EXPECT_EQ(base.min_region_share, BIZCARD_MOTION_MIN_REGION_SHARE);
  EXPECT_EQ(base.drift_tolerance, BIZCARD_MOTION_DRIFT_TOLERANCE);
  // The OR of the four edges is 0 only if each of them is 0, which is the area that means the
  // whole frame.
  EXPECT_EQ(base.area.left | base.area.top | base.area.right | base.area.bottom, 0);
  ExpectSameMotion(RunMotion(cf, pf, &base), RunMotion(cf, pf, nullptr), true, "defaults");
  const MotionRun plain = RunMotion(cf, pf, nullptr);
  EXPECT_EQ(plain.result.moved, 1);
  // The current camera adds 3 to the brightness. The fit sees it through noise and a moved card,
  // hence the margin of 0.3.
  EXPECT_NEAR(plain.result.brightness_shift, 3.0, 0.3);

  bizcard_motion_options o = base;
  o.min_region_share = 1.0;
  const MotionRun wholeOnly = RunMotion(cf, pf, &o);
  EXPECT_EQ(wholeOnly.result.moved, 0);
  // With the region gone only the shift of about 3 is left, and that lies within the default drift
  // tolerance.
  EXPECT_EQ(wholeOnly.result.steady, 1);
  EXPECT_EQ(wholeOnly.result.moved_share, 0.0);

  o.drift_tolerance = 0.0;
  // The share of 1 is still set, so no region interferes: the shift alone makes the pair unsteady.
  // The same frame twice has a shift of exactly 0, which a tolerance of 0 accepts.
  EXPECT_EQ(RunMotion(cf, pf, &o).result.steady, 0);
  const bizcard_frame same = Packed(pair.previous);
  EXPECT_EQ(RunMotion(same, same, &o).result.steady, 1);

  // The smallest factor marks every place that differs at all; a huge one none.
  o = base;
  // Start again from the defaults, then drop the minimum share to 0 as well, so that tiny regions
  // are kept and the moved share can only gain from the keener factor.
  o.noise_factor = std::numeric_limits<double>::denorm_min();
  o.min_region_share = 0.0;
  const MotionRun keen = RunMotion(cf, pf, &o);
  EXPECT_GT(keen.result.moved_share, plain.result.moved_share);
  o.noise_factor = std::numeric_limits<double>::max();
  const MotionRun blind = RunMotion(cf, pf, &o);
  EXPECT_EQ(blind.result.moved, 0);
  // Infinity is a valid factor, unlike NaN: it is above 0, and there is no upper bound.
  o.noise_factor = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RunMotion(cf, pf, &o).result.moved, 0);
}

}  // namespace
