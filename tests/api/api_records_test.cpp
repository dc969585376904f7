// api_records_test.cpp -- the caller's records and box arrays: a record of another size is
// refused without a byte read or written past its struct_size, a record of an earlier size
// of this ABI gets the fields it holds, one never filled never reads as an answer, and the
// boxes go into as much of the caller's array as it holds, never further
//
// Records and arrays lie at the very end of a readable page with an unreadable one after
// it, so that any access past them faults in every build; sizes that cannot end there
// aligned go into heap blocks of exactly their size, which the sanitizer builds watch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "api/api_support.h"
#include "presence/presence_scenes.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using bizcard_api_test::Bytes;
using bizcard_api_test::Grey;
using bizcard_api_test::PresenceRun;

inline constexpr size_t kRecordAlignment =
    std::max({alignof(bizcard_presence_result), alignof(bizcard_compare_result),
              alignof(bizcard_options), alignof(bizcard_box)});

// The result records as a header without dump_failure declares them: the earlier size of
// this ABI, which the library must accept and fill as far as it goes.
struct OlderPresenceResult {
  size_t struct_size;
  bizcard_box* boxes;
  size_t box_capacity;
  int status;
  int answer;
  int outcome;
  bizcard_geometry geometry;
  int histogram_total;
  int contrast_first;
  int contrast_last;
  int contrast_tail;
  int contrast_span;
  int contrast_needed;
  int selected_bin;
  int threshold;
  int turning_point_count;
  int turning_points[BIZCARD_TURNING_POINTS];
  size_t component_count;
  size_t boxes_written;
  size_t accepted_count;
  int64_t accepted_area;
  int64_t inner_area;
  int dumps_written;
  int dumps_failed;
};
struct OlderCompareResult {
  size_t struct_size;
  int status;
  int answer;
  int outcome;
  bizcard_geometry geometry;
  int first_row;
  int last_row;
  int first_column;
  int last_column;
  int changed;
  int compared;
  int dumps_written;
  int dumps_failed;
};
static_assert(offsetof(OlderPresenceResult, dumps_failed) ==
              offsetof(bizcard_presence_result, dumps_failed));
static_assert(offsetof(OlderCompareResult, dumps_failed) ==
              offsetof(bizcard_compare_result, dumps_failed));
// Where the presence record's field does not fill padding, the sizes differ and the test of
// the earlier size means something; the comparison record's may be one size on LP64.
static_assert(sizeof(OlderPresenceResult) < sizeof(bizcard_presence_result));

// `size` bytes that end where an inaccessible page begins, or, when `size` is not a
// multiple of `alignment`, a heap block of exactly `size` bytes.
class Fenced {
 public:
  explicit Fenced(size_t size, size_t alignment = kRecordAlignment) : size_(size) {
    if (size % alignment != 0) {
      heap_ = new uint8_t[size];
      data_ = heap_;
      return;
    }
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
#else
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    mapped_ = (size + page_ - 1) / page_ * page_ + page_;
#if defined(_WIN32)
    base_ = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    const bool fenced =
        base_ != nullptr && VirtualProtect(base_ + mapped_ - page_, page_, PAGE_NOACCESS, &old);
#else
    void* mapped =
        mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = mapped == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapped);
    const bool fenced =
        base_ != nullptr && mprotect(base_ + mapped_ - page_, page_, PROT_NONE) == 0;
#endif
    EXPECT_TRUE(fenced) << "no guard page";
    data_ = base_ + mapped_ - page_ - size;
  }
  ~Fenced() {
    delete[] heap_;
    if (base_ != nullptr) {
#if defined(_WIN32)
      VirtualFree(base_, 0, MEM_RELEASE);
#else
      munmap(base_, mapped_);
#endif
    }
  }
  Fenced(const Fenced&) = delete;
  Fenced& operator=(const Fenced&) = delete;

  uint8_t* data() const {
    return data_;
  }
  size_t size() const {
    return size_;
  }
  template <class Record>
  Record* as() const {
    return reinterpret_cast<Record*>(data_);
  }

 private:
  size_t size_;
  size_t page_ = 0;
  size_t mapped_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* heap_ = nullptr;
  uint8_t* data_ = nullptr;
};

// A record of `size` bytes filled with a pattern, struct_size first.
void Prepare(const Fenced& block, size_t size) {
  std::memset(block.data(), 0x5a, block.size());
  if (block.size() >= sizeof size) {
    std::memcpy(block.data(), &size, sizeof size);
  }
}

class ApiRecords : public bizcard_test::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    fs::create_directory("out");
    bizcard_options_init(&options_);
    options_.dump_directory = "out";
  }

  const Grey card_{640, 960, bizcard_test::CardScene()};
  const bizcard_frame frame_ = bizcard_api_test::Packed(card_);
  bizcard_options options_;
};

TEST_F(ApiRecords, ResultRecordsOfTheRightSizeEndRightThere) {
  const Fenced presence(sizeof(bizcard_presence_result));
  bizcard_presence_result_init(presence.as<bizcard_presence_result>());
  EXPECT_EQ(bizcard_presence(&frame_, &options_, presence.as<bizcard_presence_result>()),
            BIZCARD_JUDGED);
  EXPECT_EQ(presence.as<bizcard_presence_result>()->answer, 1);
  EXPECT_EQ(presence.as<bizcard_presence_result>()->dumps_written, 5);

  const Fenced options(sizeof(bizcard_options));
  bizcard_options_init(options.as<bizcard_options>());
  options.as<bizcard_options>()->dump_directory = "out";
  const Fenced compare(sizeof(bizcard_compare_result));
  bizcard_compare_result_init(compare.as<bizcard_compare_result>());
  EXPECT_EQ(bizcard_still(&frame_, &frame_, options.as<bizcard_options>(),
                          compare.as<bizcard_compare_result>()),
            BIZCARD_JUDGED);
  EXPECT_EQ(compare.as<bizcard_compare_result>()->answer, 1);
  EXPECT_EQ(compare.as<bizcard_compare_result>()->dumps_failed, 0);
}

TEST_F(ApiRecords, ResultRecordsOfAnotherSizeAreRefusedUntouched) {
  // An earlier or later version's record: the size field alone, the inputs alone, all but
  // the last figures, a byte short; and longer ones.
  const size_t presence = sizeof(bizcard_presence_result);
  const size_t older = sizeof(OlderPresenceResult);
  for (size_t size :
       {sizeof(size_t), offsetof(bizcard_presence_result, status), older - 8, older - 1, older + 1,
        presence - 1, presence + 1, presence + 8, 2 * presence}) {
    const Fenced block(size);
    Prepare(block, size);
    const Bytes before(block.data(), block.data() + size);
    bizcard::HeapResetStats();
    EXPECT_EQ(bizcard_presence(&frame_, &options_, block.as<bizcard_presence_result>()),
              BIZCARD_BAD_RECORD)
        << size;
    EXPECT_TRUE(Bytes(block.data(), block.data() + size) == before) << size;
    EXPECT_EQ(bizcard::HeapGetStats().obtainedBlocks, 0) << size;
  }
  const size_t compare = sizeof(bizcard_compare_result);
  const size_t olderCompare = sizeof(OlderCompareResult);
  for (size_t size : {sizeof(size_t), offsetof(bizcard_compare_result, changed), olderCompare - 8,
                      olderCompare - 1, compare + 1, compare + 8, presence, older}) {
    const Fenced block(size);
    Prepare(block, size);
    const Bytes before(block.data(), block.data() + size);
    EXPECT_EQ(bizcard_change(&frame_, &frame_, &options_, block.as<bizcard_compare_result>()),
              BIZCARD_BAD_RECORD)
        << size;
    EXPECT_EQ(bizcard_still(&frame_, &frame_, &options_, block.as<bizcard_compare_result>()),
              BIZCARD_BAD_RECORD)
        << size;
    EXPECT_TRUE(Bytes(block.data(), block.data() + size) == before) << size;
  }
  EXPECT_TRUE(fs::is_empty("out"));
}

TEST_F(ApiRecords, ARecordNoCallCouldFillNeverReadsAsAnAnswer) {
  // Cleared with memset and struct_size left 0: refused, and not a byte written, so its
  // status reads "unfilled", not a judged "no".
  bizcard_presence_result presence;
  std::memset(&presence, 0, sizeof presence);
  EXPECT_EQ(bizcard_presence(&frame_, &options_, &presence), BIZCARD_BAD_RECORD);
  EXPECT_EQ(presence.status, BIZCARD_UNFILLED);
  EXPECT_NE(presence.status, BIZCARD_JUDGED);
  EXPECT_EQ(presence.struct_size, 0u);
  bizcard_compare_result compare;
  std::memset(&compare, 0, sizeof compare);
  EXPECT_EQ(bizcard_still(&frame_, &frame_, &options_, &compare), BIZCARD_BAD_RECORD);
  EXPECT_EQ(compare.status, BIZCARD_UNFILLED);
  EXPECT_EQ(bizcard_change(&frame_, &frame_, nullptr, &compare), BIZCARD_BAD_RECORD);
  EXPECT_EQ(compare.status, BIZCARD_UNFILLED);
  EXPECT_TRUE(fs::is_empty("out"));
}

// A record of the earlier size with a canary after it: the call must fill exactly the
// record's bytes with what a whole record gets there (struct_size aside), and not one past.
template <class Older>
struct Canaried {
  Older record;
  uint8_t canary[64];
};

template <class Older, class Whole, class Call>
void ExpectOlderSizeFilledAsFarAsItGoes(Call call, const char* what) {
  Whole whole;
  std::memset(&whole, 0x5a, sizeof whole);
  whole.struct_size = sizeof whole;
  Canaried<Older> older;
  std::memset(&older, 0x5a, sizeof older);
  older.record.struct_size = sizeof(Older);
  const bizcard_status wholeStatus = call(&whole);
  EXPECT_EQ(call(reinterpret_cast<Whole*>(&older.record)), wholeStatus) << what;
  EXPECT_EQ(wholeStatus, BIZCARD_JUDGED) << what;
  EXPECT_EQ(older.record.struct_size, sizeof(Older)) << what;
  const auto* wholeBytes = reinterpret_cast<const uint8_t*>(&whole);
  const auto* olderBytes = reinterpret_cast<const uint8_t*>(&older.record);
  EXPECT_TRUE(std::equal(olderBytes + sizeof(size_t), olderBytes + sizeof(Older),
                         wholeBytes + sizeof(size_t)))
      << what;
  EXPECT_TRUE(std::all_of(std::begin(older.canary), std::end(older.canary), [](uint8_t b) {
    return b == 0x5a;
  })) << what;
}

TEST_F(ApiRecords, ARecordOfTheEarlierSizeGetsTheFieldsItHolds) {
  bizcard_box boxes[64];
  ExpectOlderSizeFilledAsFarAsItGoes<OlderPresenceResult, bizcard_presence_result>(
      [this, &boxes](bizcard_presence_result* r) {
        r->boxes = boxes;
        r->box_capacity = std::size(boxes);
        return bizcard_presence(&frame_, &options_, r);
      },
      "presence");
  ExpectOlderSizeFilledAsFarAsItGoes<OlderCompareResult, bizcard_compare_result>(
      [this](bizcard_compare_result* r) { return bizcard_still(&frame_, &frame_, &options_, r); },
      "still");

  // Nothing past it is read either: the record ends where an unreadable page begins.
  const Fenced block(sizeof(OlderPresenceResult));
  Prepare(block, block.size());
  auto* r = block.as<OlderPresenceResult>();
  r->boxes = nullptr;
  r->box_capacity = 0;
  EXPECT_EQ(bizcard_presence(&frame_, nullptr, block.as<bizcard_presence_result>()),
            BIZCARD_JUDGED);
  EXPECT_EQ(r->status, BIZCARD_JUDGED);
  EXPECT_EQ(r->answer, 1);
  EXPECT_GT(r->component_count, 0u);
  EXPECT_EQ(r->boxes_written, 0u);
}

TEST_F(ApiRecords, OptionsOfAnotherSizeAreRefusedUnread) {
  // Options of the size field alone end before dump_directory: it must not be read.
  for (size_t size : {sizeof(size_t), sizeof(bizcard_options) - 1, sizeof(bizcard_options) + 1,
                      sizeof(bizcard_options) + 8}) {
    const Fenced block(size);
    Prepare(block, size);
    if (size > sizeof(bizcard_options)) {
      block.as<bizcard_options>()->dump_directory = "out";
    }
    const Bytes before(block.data(), block.data() + size);
    bizcard_presence_result presence;
    bizcard_presence_result_init(&presence);
    EXPECT_EQ(bizcard_presence(&frame_, block.as<bizcard_options>(), &presence), BIZCARD_BAD_RECORD)
        << size;
    EXPECT_EQ(presence.status, BIZCARD_BAD_RECORD) << size;
    EXPECT_EQ(presence.answer, 0) << size;
    bizcard_compare_result compare;
    bizcard_compare_result_init(&compare);
    EXPECT_EQ(bizcard_change(&frame_, &frame_, block.as<bizcard_options>(), &compare),
              BIZCARD_BAD_RECORD)
        << size;
    EXPECT_EQ(compare.status, BIZCARD_BAD_RECORD) << size;
    EXPECT_TRUE(Bytes(block.data(), block.data() + size) == before) << size;
  }
  EXPECT_TRUE(fs::is_empty("out"));
  EXPECT_TRUE(bizcard_test::ListFiles(dir()).empty());
}

// Presence with the box array of `capacity` entries fenced in right after its last.
PresenceRun WithFencedBoxes(const bizcard_frame& frame, size_t capacity, bool nullArray) {
  const Fenced array(capacity * sizeof(bizcard_box), alignof(bizcard_box));
  std::memset(array.data(), 0x5a, array.size());
  PresenceRun run{};
  bizcard_presence_result_init(&run.result);
  run.result.boxes = nullArray ? nullptr : array.as<bizcard_box>();
  run.result.box_capacity = capacity;
  run.status = bizcard_presence(&frame, nullptr, &run.result);
  const size_t written = std::min(run.result.boxes_written, capacity);
  if (!nullArray) {
    run.boxes.assign(array.as<bizcard_box>(), array.as<bizcard_box>() + written);
  }
  run.result.boxes = nullptr;
  return run;
}

TEST_F(ApiRecords, BoxesGoIntoAsMuchOfTheArrayAsItHolds) {
  int withSeveral = 0;
  for (const bizcard_api_test::PresenceCase& c : bizcard_api_test::PresenceCases()) {
    const bizcard_frame frame = bizcard_api_test::Packed(c.frame);
    const PresenceRun full = bizcard_api_test::RunPresence(frame, nullptr);
    const size_t count = static_cast<size_t>(full.result.component_count);
    ASSERT_EQ(full.boxes.size(), count) << c.name;
    withSeveral += count >= 3 ? 1 : 0;
    for (size_t capacity = 0; capacity <= count + 2; ++capacity) {
      for (bool nullArray : {false, true}) {
        const std::string what =
            c.name + ", room for " + std::to_string(capacity) + (nullArray ? ", NULL array" : "");
        const PresenceRun run = WithFencedBoxes(frame, capacity, nullArray);
        EXPECT_EQ(run.status, full.status) << what;
        EXPECT_EQ(run.result.answer, full.result.answer) << what;
        EXPECT_EQ(run.result.outcome, full.result.outcome) << what;
        EXPECT_EQ(run.result.component_count, full.result.component_count) << what;
        EXPECT_EQ(run.result.accepted_count, full.result.accepted_count) << what;
        EXPECT_EQ(run.result.accepted_area, full.result.accepted_area) << what;
        EXPECT_EQ(run.result.boxes_written, nullArray ? 0 : std::min(capacity, count)) << what;
        for (size_t i = 0; i < run.boxes.size(); ++i) {
          EXPECT_EQ(std::memcmp(&run.boxes[i], &full.boxes[i], sizeof(bizcard_box)), 0)
              << what << ", box " << i;
        }
      }
    }
  }
  EXPECT_GE(withSeveral, 3);
}

TEST_F(ApiRecords, AnArrayOfTheStatedMostComponentsNeverNeedsASecondCall) {
  // ((width + 2) / 4 - 20) * 215 / 10, and 0 where the grid leaves no inner area or the
  // width is refused.
  const struct {
    int width;
    size_t most;
  } widths[] = {{INT32_MIN, 0}, {0, 0},        {1, 0},   {2, 0},      {81, 0},
                {82, 21},       {85, 21},      {86, 43}, {640, 3010}, {262145, 1408594},
                {262146, 0},    {INT32_MAX, 0}};
  for (const auto& w : widths) {
    EXPECT_EQ(bizcard_max_components(w.width), w.most) << w.width;
  }
  for (const bizcard_api_test::PresenceCase& c : bizcard_api_test::PresenceCases()) {
    const PresenceRun run =
        bizcard_api_test::RunPresence(bizcard_api_test::Packed(c.frame), nullptr);
    EXPECT_LE(run.result.component_count, bizcard_max_components(c.frame.width)) << c.name;
  }
}

// The first screening condition a box fails, tried in the header's order, as the plain
// model states them: box sides and area as right - left and bottom - top, and the inner
// area of (w - 20) x 215 cells.
int FirstFailure(const bizcard_box& b, int32_t w) {
  const int64_t bw = b.right - b.left;
  const int64_t bh = b.bottom - b.top;
  const int64_t a = bw * bh;
  const int64_t n = b.cell_count;
  const int64_t innerWidth = w - 20;
  const int64_t innerHeight = 215;
  if (bw < 3 || bh < 3) {
    return BIZCARD_SCREEN_TOO_THIN;
  }
  if (a < 20) {
    return BIZCARD_SCREEN_TOO_SMALL;
  }
  if (100 * bw > 50 * innerWidth && 100 * bh > 80 * innerHeight) {
    return BIZCARD_SCREEN_SPANS_VIEW;
  }
  if (100 * a > 70 * innerWidth * innerHeight) {
    return BIZCARD_SCREEN_TOO_LARGE;
  }
  if (bh > 2 * bw) {
    return BIZCARD_SCREEN_TOO_TALL;
  }
  if (30 * a > 100 * n) {
    return BIZCARD_SCREEN_TOO_SPARSE;
  }
  if (100 * n >= 95 * a) {
    return BIZCARD_SCREEN_TOO_SOLID;
  }
  return BIZCARD_SCREEN_ACCEPTED;
}

TEST_F(ApiRecords, ScreeningCodesAgreeWithTheBoxesAndTheAnswer) {
  std::set<int> rejections;
  for (const bizcard_api_test::PresenceCase& c : bizcard_api_test::PresenceCases()) {
    const PresenceRun run =
        bizcard_api_test::RunPresence(bizcard_api_test::Packed(c.frame), nullptr);
    const bizcard_presence_result& r = run.result;
    const bool screened = r.outcome >= BIZCARD_PRESENCE_NO_COMPONENTS;
    int accepted = 0;
    int64_t area = 0;
    for (size_t i = 0; i < run.boxes.size(); ++i) {
      const bizcard_box& b = run.boxes[i];
      const std::string what = c.name + ", box " + std::to_string(i);
      // Inside the labelled area, and no more cells than the box holds.
      EXPECT_LE(10, b.left) << what;
      EXPECT_LE(b.left, b.right) << what;
      EXPECT_LE(b.right, r.geometry.grid_width - 11) << what;
      EXPECT_LE(10, b.top) << what;
      EXPECT_LE(b.top, b.bottom) << what;
      EXPECT_LE(b.bottom, 224) << what;
      EXPECT_GE(b.cell_count, 1) << what;
      EXPECT_LE(b.cell_count, (b.right - b.left + 1) * (b.bottom - b.top + 1)) << what;
      if (!screened) {
        EXPECT_EQ(b.screening, BIZCARD_SCREEN_NOT_SCREENED) << what;
        EXPECT_EQ(b.accepted, 0) << what;
        continue;
      }
      EXPECT_TRUE(b.accepted == 0 || b.accepted == 1) << what;
      EXPECT_EQ(b.accepted == 1, b.screening == BIZCARD_SCREEN_ACCEPTED) << what;
      EXPECT_GE(b.screening, BIZCARD_SCREEN_ACCEPTED) << what;
      EXPECT_LE(b.screening, BIZCARD_SCREEN_TOO_SOLID) << what;
      EXPECT_EQ(b.screening, FirstFailure(b, r.geometry.grid_width)) << what;
      if (b.accepted == 1) {
        ++accepted;
        area += static_cast<int64_t>(b.right - b.left) * (b.bottom - b.top);
      } else {
        rejections.insert(b.screening);
      }
    }
    EXPECT_EQ(r.accepted_count, accepted) << c.name;
    EXPECT_EQ(r.accepted_area, area) << c.name;
    if (r.outcome == BIZCARD_PRESENCE_NONE_ACCEPTED) {
      EXPECT_EQ(accepted, 0) << c.name;
    }
    if (r.outcome == BIZCARD_PRESENCE_FULL_COURSE && r.status == BIZCARD_JUDGED) {
      EXPECT_GT(accepted, 0) << c.name;
      EXPECT_EQ(r.answer, 100 * r.accepted_area >= 5 * r.inner_area ? 1 : 0) << c.name;
    }
  }
  // Enough kinds of rejection that agreement means something.
  EXPECT_GE(rejections.size(), 3u);
}

}  // namespace
