// api_status_test.cpp -- every refusal and failure of the analysis API: its status, answer 0,
// no file, no block left behind, and the order in which the checks are made
//
// A refused call must not read a pixel, so the refusal rows describe their frames on a block
// of one byte: a read of the second is a heap overflow under the sanitizers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "api/api_support.h"
#include "bizcard.h"
#include "presence/presence_scenes.h"
#include "robust/robust_frames.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using bizcard_api_test::Described;
using bizcard_api_test::Grey;
using bizcard_api_test::InDirectory;

enum class Call { kPresence, kChange, kStill };

// A call that is neither presence nor change is reported as "still", so a fourth value of Call
// would be mislabelled here and sent to bizcard_still by ExpectRefused.
const char* CallName(Call call) {
  return call == Call::kPresence ? "presence" : call == Call::kChange ? "change" : "still";
}

// Figures a refused call must not leave standing: the record is filled with them first.
void Scribble(bizcard_presence_result* r) {
  // None of these figures is one that ExpectRefused expects back (0 or -1, or a named status or
  // outcome), so a field the call forgets to clear shows up as 77 or 99. struct_size, boxes and
  // box_capacity are left out because they are the caller's input and must survive the call.
  r->status = 99;
  r->answer = 1;
  r->outcome = 99;
  r->geometry.grid_width = 77;
  r->histogram_total = r->contrast_first = r->contrast_last = r->contrast_tail = 77;
  r->contrast_span = r->contrast_needed = r->selected_bin = r->threshold = 77;
  r->turning_point_count = 77;
  r->turning_points[0] = 77;
  r->component_count = r->accepted_count = 77;
  r->boxes_written = 77;
  r->accepted_area = r->inner_area = 77;
  r->dumps_written = r->dumps_failed = r->dump_failure = 77;
}

// Same plan for the comparison record. The window's rows and columns are scribbled too, since a
// refusal must put them back to 0, while a call that only ran out of memory keeps the window it
// had worked out.
void Scribble(bizcard_compare_result* r) {
  r->status = 99;
  r->answer = 1;
  r->outcome = 99;
  r->geometry.grid_width = 77;
  r->first_row = r->last_row = r->first_column = r->last_column = 77;
  r->changed = r->compared = 77;
  r->dumps_written = r->dumps_failed = r->dump_failure = 77;
}

// Every test starts with an "out" directory and with options that ask for dumps into it, so a call
// that wrote a file before refusing would be caught. Tests that need faulty options copy dumping_
// and change one field.
class ApiStatus : public bizcard_test::InTempDir {
 protected:
  void SetUp() override {
    // The base set-up goes first: "out" is a relative name, resolved against whatever directory is
    // current at that moment.
    InTempDir::SetUp();
    fs::create_directory("out");
    bizcard_options_init(&dumping_);
    dumping_.dump_directory = "out";
  }
  void TearDown() override {
    // Clears an armed refusal even when a test ends between arming and clearing it. The hook lives
    // outside the fixture, so without this line it could carry over into the next test.
    bizcard::HeapRefuseNth(0);
    InTempDir::TearDown();
  }

  // Calls `call` on the frames (presence takes `current`) with dumps into "out" and a
  // scribbled record, and checks what a refusal leaves: the status, in the record too, answer
  // 0, no figure, the box array untouched, no block obtained, no file.
  void ExpectRefused(Call call, const bizcard_frame* current, const bizcard_frame* previous,
                     const bizcard_options* options, bizcard_status expected,
                     const std::string& what) {
    const std::string where = std::string(CallName(call)) + ", " + what;
    // Starts the counters afresh, so that the zeros checked at the end speak of this one call and
    // not of earlier rows.
    bizcard::HeapResetStats();
    if (call == Call::kPresence) {
      bizcard_box boxes[4];
      // A known pattern in the whole array, padding included, lets the memcmp below notice a write
      // of even one byte into a box.
      std::memset(boxes, 0x5a, sizeof boxes);
      bizcard_box before[4];
      std::memcpy(before, boxes, sizeof boxes);
      bizcard_presence_result r;
      bizcard_presence_result_init(&r);
      r.boxes = boxes;
      r.box_capacity = 4;
      // Comes after the init, whose own values might otherwise pass for those the refusal has to
      // write.
      Scribble(&r);
      EXPECT_EQ(bizcard_presence(current, options, &r), expected) << where;
      // The size is the caller's and has to stay valid, so that the same record can be handed to
      // the next call.
      EXPECT_EQ(r.struct_size, sizeof r) << where;
      EXPECT_EQ(r.status, expected) << where;
      EXPECT_EQ(r.answer, 0) << where;
      EXPECT_EQ(r.outcome, BIZCARD_PRESENCE_NOT_STARTED) << where;
      EXPECT_EQ(r.geometry.grid_width, 0) << where;
      // The contrast figures and the threshold go to -1, which marks a step that was not reached,
      // while counts and areas go to 0.
      EXPECT_EQ(r.contrast_first, -1) << where;
      EXPECT_EQ(r.contrast_span, -1) << where;
      EXPECT_EQ(r.threshold, -1) << where;
      EXPECT_EQ(r.turning_point_count, 0) << where;
      EXPECT_EQ(r.component_count, 0) << where;
      EXPECT_EQ(r.boxes_written, 0u) << where;
      EXPECT_EQ(r.accepted_area, 0) << where;
      EXPECT_EQ(r.dumps_written, 0) << where;
      EXPECT_EQ(r.dumps_failed, 0) << where;
      EXPECT_EQ(r.dump_failure, BIZCARD_DUMP_OK) << where;
      // Clearing the record must not lose the caller's array: the pointer and the capacity come
      // back as they were given, with nothing written behind them.
      EXPECT_EQ(r.boxes, boxes) << where;
      EXPECT_EQ(r.box_capacity, 4u) << where;
      EXPECT_EQ(std::memcmp(boxes, before, sizeof boxes), 0) << where;
    } else {
      bizcard_compare_result r;
      bizcard_compare_result_init(&r);
      Scribble(&r);
      const bizcard_status status = call == Call::kChange
                                        ? bizcard_change(current, previous, options, &r)
                                        : bizcard_still(current, previous, options, &r);
      // The returned status and the one in the record are checked separately, since a caller may
      // look at either.
      EXPECT_EQ(status, expected) << where;
      EXPECT_EQ(r.struct_size, sizeof r) << where;
      EXPECT_EQ(r.status, expected) << where;
      EXPECT_EQ(r.answer, 0) << where;
      EXPECT_EQ(r.outcome, BIZCARD_COMPARE_NOT_STARTED) << where;
      EXPECT_EQ(r.geometry.grid_width, 0) << where;
      EXPECT_EQ(r.last_column, 0) << where;
      EXPECT_EQ(r.changed, 0) << where;
      EXPECT_EQ(r.compared, 0) << where;
      EXPECT_EQ(r.dumps_written, 0) << where;
      EXPECT_EQ(r.dumps_failed, 0) << where;
      EXPECT_EQ(r.dump_failure, BIZCARD_DUMP_OK) << where;
    }
    // One snapshot serves both checks. With obtained and refused both at 0, the call made no heap
    // request at all, not merely none that succeeded.
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(stats.obtainedBlocks, 0) << where;
    EXPECT_EQ(stats.refusedBlocks, 0) << where;
    // The first check covers the dump directory, the second a file that landed beside it under a
    // wrong path.
    EXPECT_TRUE(fs::is_empty("out")) << where;
    EXPECT_TRUE(bizcard_test::ListFiles(dir()).empty()) << where;
  }

  bizcard_options dumping_;
  // One byte: the frames of the refusal rows point here and must never be read.
  std::unique_ptr<uint8_t[]> byte_{new uint8_t[1]{42}};
};

// Faults of a single frame, in the order of the header's checks.
struct FrameRow {
  const char* name;
  // When true, the test passes a null pointer in place of &frame, and the empty frame in the row
  // is not used.
  bool nullDescriptor;
  bizcard_frame frame;
  // The one status expected from presence, from both comparisons with the fault on either side,
  // and from bizcard_check_frame.
  bizcard_status status;
};

// The arguments of Described are pixels, width, height, stride and step. Rows with two faults fix
// the order of the checks: NULL pixels with step 0 is a null frame, height 937 with step 0 is a
// bad layout, and height 937 with width 1 is too short. So the order is null, layout, height,
// width.
std::vector<FrameRow> FrameRows(const uint8_t* byte) {
  // 938 rows have 937 strides between the first and the last, so a stride of kMax / 937 + 1 makes
  // an extent just past kMax. In the bottom-up row, 959 strides of kMax / 500 come to nearly twice
  // kMax.
  constexpr ptrdiff_t kMax = PTRDIFF_MAX;
  // A row needs width * step bytes of stride: 640 pixels at step 2 need 1280, so 1279 is refused.
  // PTRDIFF_MIN is listed because its magnitude does not fit in ptrdiff_t, so plain negation would
  // overflow. Width 0 with stride 0 passes the layout check and is refused for its width. Width
  // 262146 gives a grid of (262146 + 2) / 4 = 65537 columns.
  return {
      {"NULL descriptor", true, {}, BIZCARD_NULL_FRAME},
      {"NULL pixels", false, Described(nullptr, 640, 960, 640, 1), BIZCARD_NULL_FRAME},
      {"NULL pixels, step 0", false, Described(nullptr, 640, 960, 640, 0), BIZCARD_NULL_FRAME},
      {"step 0", false, Described(byte, 640, 960, 640, 0), BIZCARD_BAD_LAYOUT},
      {"step -1", false, Described(byte, 640, 960, 640, -1), BIZCARD_BAD_LAYOUT},
      {"step INT_MIN", false, Described(byte, 640, 960, 640, INT_MIN), BIZCARD_BAD_LAYOUT},
      {"stride 0", false, Described(byte, 640, 960, 0, 1), BIZCARD_BAD_LAYOUT},
      {"stride width - 1", false, Described(byte, 640, 960, 639, 1), BIZCARD_BAD_LAYOUT},
      {"stride -(width - 1)", false, Described(byte, 640, 960, -639, 1), BIZCARD_BAD_LAYOUT},
      {"step 2, stride 2 width - 1", false, Described(byte, 640, 960, 1279, 2), BIZCARD_BAD_LAYOUT},
      {"stride PTRDIFF_MIN", false, Described(byte, 640, 960, PTRDIFF_MIN, 1), BIZCARD_BAD_LAYOUT},
      {"extent past PTRDIFF_MAX", false, Described(byte, 640, 938, kMax / 937 + 1, 1),
       BIZCARD_BAD_LAYOUT},
      {"bottom-up extent past PTRDIFF_MAX", false, Described(byte, 640, 960, -(kMax / 500), 1),
       BIZCARD_BAD_LAYOUT},
      {"wide steps past PTRDIFF_MAX", false, Described(byte, INT_MAX, 938, kMax / 2, INT_MAX),
       BIZCARD_BAD_LAYOUT},
      {"height 937, step 0: the layout first", false, Described(byte, 640, 937, 640, 0),
       BIZCARD_BAD_LAYOUT},
      {"height 937", false, Described(byte, 640, 937, 640, 1), BIZCARD_TOO_SHORT},
      {"height 0", false, Described(byte, 640, 0, 640, 1), BIZCARD_TOO_SHORT},
      {"height -960", false, Described(byte, 640, -960, 640, 1), BIZCARD_TOO_SHORT},
      {"height INT_MIN", false, Described(byte, 640, INT_MIN, 640, 1), BIZCARD_TOO_SHORT},
      {"height 937, width 1: the height first", false, Described(byte, 1, 937, 1, 1),
       BIZCARD_TOO_SHORT},
      {"height 937, width 262146: the height first", false, Described(byte, 262146, 937, 262146, 1),
       BIZCARD_TOO_SHORT},
      {"width 1", false, Described(byte, 1, 960, 1, 1), BIZCARD_TOO_NARROW},
      {"width 0", false, Described(byte, 0, 960, 0, 1), BIZCARD_TOO_NARROW},
      {"width -640", false, Described(byte, -640, 960, 640, 1), BIZCARD_TOO_NARROW},
      {"width INT_MIN", false, Described(byte, INT_MIN, 960, 0, 1), BIZCARD_TOO_NARROW},
      {"width 262146: a grid of 65537", false, Described(byte, 262146, 938, 262146, 1),
       BIZCARD_TOO_WIDE},
      // Where addresses have 32 bits, 938 rows of INT_MAX bytes cannot all be addressed.
      {"width INT_MAX", false, Described(byte, INT_MAX, 938, INT_MAX, 1),
       kMax / 937 >= INT_MAX ? BIZCARD_TOO_WIDE : BIZCARD_BAD_LAYOUT},
  };
}

// Each row goes through all three calls and then through the frame check alone, so the four entry
// points cannot drift apart in what they refuse or in which fault they name first.
TEST_F(ApiStatus, EachFrameFaultIsRefusedBeforeAPixelIsRead) {
  const uint8_t* byte = byte_.get();
  for (const FrameRow& row : FrameRows(byte)) {
    // The table is a temporary that lives until the loop ends, so a pointer into the row stays
    // valid for every call below.
    const bizcard_frame* frame = row.nullDescriptor ? nullptr : &row.frame;
    ExpectRefused(Call::kPresence, frame, nullptr, &dumping_, row.status, row.name);
    // In a comparison, as either frame, beside a frame of the same size that is fine.
    const int W = row.nullDescriptor ? 640 : row.frame.width;
    const int H = row.nullDescriptor ? 960 : row.frame.height;
    // The partner must have the same size, because a size mismatch is reported before a height or
    // width fault and would hide the one under test. It may share that fault: for height 937 both
    // frames are too short, and the status is the same. A negative width gets stride 0, which its
    // layout allows.
    const bizcard_frame good = Described(byte, W, H, W < 0 ? 0 : W, 1);
    for (Call call : {Call::kChange, Call::kStill}) {
      ExpectRefused(call, frame, &good, &dumping_, row.status, std::string(row.name) + ", current");
      ExpectRefused(call, &good, frame, &dumping_, row.status,
                    std::string(row.name) + ", previous");
      // The same descriptor is passed twice here, so the call also has to cope with both arguments
      // pointing to one frame.
      ExpectRefused(call, frame, frame, &dumping_, row.status, std::string(row.name) + ", both");
    }
    // The frame checks alone answer alike and leave the geometry alone.
    bizcard_geometry geometry;
    // Fills every byte, so that grid_width reads 0x5a5a5a5a below unless the call writes to it.
    std::memset(&geometry, 0x5a, sizeof geometry);
    EXPECT_EQ(bizcard_check_frame(frame, &geometry), row.status) << row.name;
    // The analysis calls clear the geometry inside their own record on a refusal, but this call
    // has no record to reset and must not touch the caller's struct.
    EXPECT_EQ(geometry.grid_width, 0x5a5a5a5a) << row.name;
  }
}

// Most rows combine two faults, and the expected status is that of the check that comes first:
// null on either side, then layout on either side, then differing sizes, and only then the height
// and width of a frame. Moving a check in the implementation changes the answer of at least one
// row.
TEST_F(ApiStatus, ComparisonFaultsInTheHeadersOrder) {
  const uint8_t* byte = byte_.get();
  const bizcard_frame good = Described(byte, 640, 960, 640, 1);
  const bizcard_frame wider = Described(byte, 642, 960, 642, 1);
  const bizcard_frame taller = Described(byte, 640, 961, 640, 1);
  const bizcard_frame short937 = Described(byte, 640, 937, 640, 1);
  const bizcard_frame short900 = Described(byte, 640, 900, 640, 1);
  const bizcard_frame narrow = Described(byte, 1, 960, 1, 1);
  const bizcard_frame unstepped = Described(byte, 640, 960, 640, 0);
  const bizcard_frame unstepped937 = Described(byte, 640, 937, 640, 0);
  const bizcard_frame noPixels = Described(nullptr, 640, 960, 640, 1);
  const bizcard_frame noPixelsWider = Described(nullptr, 642, 960, 642, 1);
  // The rows point to the frames declared above, and nullptr stands for a missing descriptor. Take
  // good against unstepped937: the previous frame has step 0, another height and too few rows, and
  // the layout fault is the one reported.
  const struct {
    const char* name;
    const bizcard_frame* current;
    const bizcard_frame* previous;
    bizcard_status status;
  } rows[] = {
      {"widths differ", &good, &wider, BIZCARD_SIZE_MISMATCH},
      {"heights differ", &taller, &good, BIZCARD_SIZE_MISMATCH},
      {"differ, and the previous too short", &good, &short937, BIZCARD_SIZE_MISMATCH},
      {"differ, and both too short", &short900, &short937, BIZCARD_SIZE_MISMATCH},
      {"differ, and the current too narrow", &narrow, &good, BIZCARD_SIZE_MISMATCH},
      {"current bad layout, previous NULL", &unstepped, nullptr, BIZCARD_NULL_FRAME},
      {"current bad layout, previous pixels NULL", &unstepped, &noPixels, BIZCARD_NULL_FRAME},
      {"current NULL, previous bad layout", nullptr, &unstepped, BIZCARD_NULL_FRAME},
      {"current bad layout, sizes differ", &unstepped, &wider, BIZCARD_BAD_LAYOUT},
      {"previous bad layout, sizes differ", &wider, &unstepped, BIZCARD_BAD_LAYOUT},
      {"previous bad layout and too short", &good, &unstepped937, BIZCARD_BAD_LAYOUT},
      {"pixels NULL, sizes differ", &noPixelsWider, &good, BIZCARD_NULL_FRAME},
  };
  for (const auto& row : rows) {
    // Change and stillness must refuse alike, so both run through the same table.
    for (Call call : {Call::kChange, Call::kStill}) {
      ExpectRefused(call, row.current, row.previous, &dumping_, row.status, row.name);
    }
  }
}

// Each bad options record is tried with a good frame, with a frame of step 0 and with no frame.
// The answer is BIZCARD_BAD_RECORD in all three cases, which shows that the options are judged
// before even a null descriptor.
TEST_F(ApiStatus, InvalidOptionsComeBeforeEveryFrameCheck) {
  const bizcard_frame good = Described(byte_.get(), 640, 960, 640, 1);
  const bizcard_frame unstepped = Described(byte_.get(), 640, 960, 640, 0);
  bizcard_options small = dumping_;
  // The size must match exactly: one byte too few is refused, and so is a record 8 bytes larger,
  // even though every known field would fit in it.
  small.struct_size = sizeof small - 1;
  bizcard_options large = dumping_;
  large.struct_size = sizeof large + 8;
  bizcard_options zero = dumping_;
  zero.struct_size = 0;
  bizcard_options empty = dumping_;
  empty.dump_directory = "";
  for (const bizcard_options* options : {&small, &large, &zero, &empty}) {
    // The empty-directory case is recognised by its address, because its struct_size is correct
    // and printing that would not tell which fault was tried.
    const std::string what = options == &empty
                                 ? "an empty dump directory"
                                 : "options of " + std::to_string(options->struct_size) + " bytes";
    // The cast gives the null entry the same type as the two addresses, without which the list in
    // the braces has no single element type.
    for (const bizcard_frame* frame :
         {&good, &unstepped, static_cast<const bizcard_frame*>(nullptr)}) {
      ExpectRefused(Call::kPresence, frame, nullptr, options, BIZCARD_BAD_RECORD, what);
      for (Call call : {Call::kChange, Call::kStill}) {
        ExpectRefused(call, frame, &good, options, BIZCARD_BAD_RECORD, what);
      }
    }
  }
}

TEST_F(ApiStatus, ABadResultRecordIsNeitherReadPastItsSizeNorWritten) {
  // Sizes of another version or another record: the record is left exactly as it was (the
  // record-size test checks that nothing past struct_size is read).
  const bizcard_frame good = Described(byte_.get(), 640, 960, 640, 1);
  bizcard::HeapResetStats();
  EXPECT_EQ(bizcard_presence(&good, &dumping_, nullptr), BIZCARD_BAD_RECORD);
  // With everything null the answer is still BIZCARD_BAD_RECORD and not BIZCARD_NULL_FRAME, so the
  // result record is checked before the frames.
  EXPECT_EQ(bizcard_presence(nullptr, nullptr, nullptr), BIZCARD_BAD_RECORD);
  EXPECT_EQ(bizcard_change(&good, &good, &dumping_, nullptr), BIZCARD_BAD_RECORD);
  EXPECT_EQ(bizcard_still(nullptr, nullptr, nullptr, nullptr), BIZCARD_BAD_RECORD);
  // Nothing, one byte either side of the right size, and the size of the other kind of record, as
  // when a caller mixes the two up. The last value needs the two records to differ in size.
  for (size_t size : {size_t{0}, sizeof(bizcard_presence_result) - 1,
                      sizeof(bizcard_presence_result) + 1, sizeof(bizcard_compare_result)}) {
    bizcard_presence_result r;
    bizcard_presence_result_init(&r);
    Scribble(&r);
    // Set after the init and the scribble, so that the size is the one thing wrong with the
    // record.
    r.struct_size = size;
    const bizcard_presence_result before = r;
    EXPECT_EQ(bizcard_presence(&good, &dumping_, &r), BIZCARD_BAD_RECORD) << size;
    // The same record with no frame and no options: its size is still judged first, and the record
    // still stays as it was.
    EXPECT_EQ(bizcard_presence(nullptr, nullptr, &r), BIZCARD_BAD_RECORD) << size;
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << size;
  }
  for (size_t size : {size_t{0}, sizeof(bizcard_compare_result) - 1,
                      sizeof(bizcard_compare_result) + 1, sizeof(bizcard_presence_result)}) {
    bizcard_compare_result r;
    bizcard_compare_result_init(&r);
    Scribble(&r);
    r.struct_size = size;
    const bizcard_compare_result before = r;
    EXPECT_EQ(bizcard_change(&good, &good, &dumping_, &r), BIZCARD_BAD_RECORD) << size;
    // Stillness gets the harder mix here, with a null current frame and null options, while change
    // gets arguments that are fine apart from the record.
    EXPECT_EQ(bizcard_still(nullptr, &good, nullptr, &r), BIZCARD_BAD_RECORD) << size;
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << size;
  }
  // The counters were reset before the first call, so this covers every refusal in the test.
  EXPECT_EQ(bizcard::HeapGetStats().obtainedBlocks, 0);
  EXPECT_TRUE(fs::is_empty("out"));
}

// An undisturbed run supplies the reference figures. Then the first to sixth request is refused in
// turn, and each run is compared with the reference as far as it got, and with ChkBizcardIn under
// the same refusal for the answer and the files.
TEST_F(ApiStatus, PresenceWithEachHeapRequestRefused) {
  // The requests of a full course, in order: the planes, labelling's point array, component
  // array and set record, the component picture. Only the picture is not needed for the
  // answer. The files are the export's under the same refusal.
  const Grey card{640, 960, bizcard_test::CardScene()};
  const bizcard_frame frame = bizcard_api_test::Packed(card);
  const bizcard_api_test::PresenceRun whole = bizcard_api_test::RunPresence(frame, nullptr);
  // Asserted and not merely expected: the table below holds only for a scene that runs the full
  // course and makes five requests.
  ASSERT_EQ(whole.result.outcome, BIZCARD_PRESENCE_FULL_COURSE);
  ASSERT_EQ(whole.result.answer, 1);
  // Row nth - 1 belongs to refused request nth. Refusing the planes leaves no file, and refusing
  // one of labelling's three blocks leaves the four files written by then. Refusing the picture
  // costs only the fifth file, and the frame is still judged.
  const struct {
    bizcard_status status;
    int outcome;
    int files;
  } expected[] = {
      {BIZCARD_NO_MEMORY, BIZCARD_PRESENCE_NO_MEMORY, 0},
      {BIZCARD_NO_MEMORY, BIZCARD_PRESENCE_NO_COMPONENT_SET, 4},
      {BIZCARD_NO_MEMORY, BIZCARD_PRESENCE_NO_COMPONENT_SET, 4},
      {BIZCARD_NO_MEMORY, BIZCARD_PRESENCE_NO_COMPONENT_SET, 4},
      {BIZCARD_JUDGED, BIZCARD_PRESENCE_MAP_REFUSED, 4},
      {BIZCARD_JUDGED, BIZCARD_PRESENCE_FULL_COURSE, 5},  // a sixth request is never made
  };
  // Goes one past the last request on purpose. If the analysis started to make a sixth,
  // refusedBlocks would be 1 in the last pass where 0 is expected, and the table would need a new
  // row.
  for (long nth = 1; nth <= 6; ++nth) {
    SCOPED_TRACE("refusing request " + std::to_string(nth));
    const auto& e = expected[nth - 1];
    // Each pass gets two directories of its own, so files of an earlier refusal cannot be mistaken
    // for those of this one.
    const fs::path mine = "api-" + std::to_string(nth);
    const fs::path exported = "export-" + std::to_string(nth);
    fs::create_directory(mine);
    bizcard::HeapResetStats();
    // Armed just before the run and cleared right after it, so the refusal hits a request of this
    // call and none made by the checks that follow.
    bizcard::HeapRefuseNth(nth);
    const bizcard_api_test::PresenceRun run =
        bizcard_api_test::RunPresence(frame, mine.string().c_str());
    bizcard::HeapRefuseNth(0);
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(stats.refusedBlocks, nth <= 5 ? 1 : 0);
    // Whatever was obtained before the refusal must have been given back on the way out, so a
    // block leaked on one error path shows up in its own pass.
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks);
    EXPECT_EQ(stats.liveBytes, 0u);

    EXPECT_EQ(run.status, e.status);
    EXPECT_EQ(run.result.status, e.status);
    EXPECT_EQ(run.result.outcome, e.outcome);
    // A refusal that ends the analysis gives answer 0 although the frame shows a card. Only the
    // two judged rows give 1.
    EXPECT_EQ(run.result.answer, e.status == BIZCARD_JUDGED ? 1 : 0);
    EXPECT_EQ(run.result.dumps_written, e.files);
    EXPECT_EQ(run.result.dumps_failed, 0);
    // The figures reached before the refusal stand.
    EXPECT_EQ(run.result.geometry.grid_width, whole.result.geometry.grid_width);
    // Uses the order of the outcome values: they must rise with the stage reached, so renumbering
    // them in the header would upset this test. With the planes refused the contrast step was not
    // reached, and its figures are expected at -1.
    const bool contrast = e.outcome >= BIZCARD_PRESENCE_CONTRAST_FAILED;
    EXPECT_EQ(run.result.contrast_tail, contrast ? whole.result.contrast_tail : -1);
    EXPECT_EQ(run.result.threshold, contrast ? whole.result.threshold : -1);
    // Component figures count only once screening was reached. A refusal inside labelling
    // therefore leaves them at 0, while a refused picture leaves them complete.
    const bool screened = e.outcome >= BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL;
    EXPECT_EQ(run.result.component_count, screened ? whole.result.component_count : 0);
    EXPECT_EQ(run.result.accepted_area, screened ? whole.result.accepted_area : 0);
    // RunPresence cuts the array down to the boxes written, so its size can be compared directly.
    EXPECT_EQ(run.boxes.size(), screened ? whole.boxes.size() : 0u);

    // ChkBizcardIn takes no directory, so it runs inside one of its own. The refusal is armed
    // within the function passed in, which keeps the work of changing directory out of the count.
    const int answer = InDirectory(exported, [&card, nth] {
      bizcard::HeapRefuseNth(nth);
      const int verdict = ChkBizcardIn(card.pixels.data(), card.width, card.height);
      bizcard::HeapRefuseNth(0);
      return verdict;
    });
    EXPECT_EQ(run.result.answer, answer);
    const bizcard_api_test::Files files = bizcard_api_test::ReadFiles(mine);
    // Counts the files really on disk, where dumps_written above is only what the record claims.
    EXPECT_EQ(files.size(), static_cast<size_t>(e.files));
    bizcard_api_test::ExpectSameFiles(files, bizcard_api_test::ReadFiles(exported), "files");
  }
}

// Refusing the first request must end the call. One refused block and none obtained show that
// nothing was requested before it with success and that no second attempt followed.
TEST_F(ApiStatus, ComparisonsWithTheirOneHeapRequestRefused) {
  // One block for the four planes, with room to gather stepped rows when a frame has them,
  // and for windows that hold no place as well.
  const Grey before{640, 960,
                    bizcard_robust::MakeScene(640, 960, 5, 3, {100, 200, 320, 400, 16, 8})};
  // Ground, grain and texture are the same as before, and only the card has moved, by 30 columns
  // and 20 rows.
  const Grey after{640, 960,
                   bizcard_robust::MakeScene(640, 960, 5, 3, {130, 220, 320, 400, 16, 8})};
  const Grey narrow{81, 940, bizcard_test::RandomFrame(81, 940, 9)};
  // Owns the interleaved bytes that its frame points to, so it has to outlive the pairs below.
  const bizcard_api_test::LaidOut yuyv(after, bizcard_api_test::Layout::kYuyv, 1);
  const struct {
    const char* name;
    bizcard_frame current, previous;
  } pairs[] = {
      {"packed", bizcard_api_test::Packed(after), bizcard_api_test::Packed(before)},
      {"YUYV beside packed", yuyv.frame(), bizcard_api_test::Packed(before)},
      {"no place in the window", bizcard_api_test::Packed(narrow),
       bizcard_api_test::Packed(narrow)},
  };
  for (const auto& pair : pairs) {
    for (const auto comparison :
         {bizcard_api_test::Comparison::kChange, bizcard_api_test::Comparison::kStill}) {
      const bool still = comparison == bizcard_api_test::Comparison::kStill;
      const std::string what = std::string(pair.name) + (still ? ", still" : ", change");
      // Does nothing if the directory is there already. It can be reused because each pass
      // requires it to be empty at the end.
      fs::create_directories("refused");
      bizcard::HeapResetStats();
      bizcard::HeapRefuseNth(1);
      const bizcard_api_test::CompareRun run =
          bizcard_api_test::RunCompare(comparison, pair.current, pair.previous, "refused");
      bizcard::HeapRefuseNth(0);
      const bizcard::HeapStats stats = bizcard::HeapGetStats();
      EXPECT_EQ(stats.refusedBlocks, 1) << what;
      EXPECT_EQ(stats.obtainedBlocks, 0) << what;
      EXPECT_EQ(stats.liveBytes, 0u) << what;
      EXPECT_EQ(run.status, BIZCARD_NO_MEMORY) << what;
      EXPECT_EQ(run.result.status, BIZCARD_NO_MEMORY) << what;
      EXPECT_EQ(run.result.outcome, BIZCARD_COMPARE_NO_MEMORY) << what;
      EXPECT_EQ(run.result.answer, 0) << what;
      // Both counts stay at 0 since no place was compared, although the window checked below is
      // already filled in.
      EXPECT_EQ(run.result.changed, 0) << what;
      EXPECT_EQ(run.result.compared, 0) << what;
      EXPECT_EQ(run.result.dumps_written, 0) << what;
      EXPECT_TRUE(fs::is_empty("refused")) << what;
      // The geometry and the window were reached: those of an unrefused call.
      const bizcard_api_test::CompareRun whole =
          bizcard_api_test::RunCompare(comparison, pair.current, pair.previous, nullptr);
      // These figures come from the frame size alone and need no block, so they match a run that
      // got its memory. A caller can still see which part of the frame would have been compared.
      EXPECT_EQ(run.result.geometry.band_top, whole.result.geometry.band_top) << what;
      EXPECT_EQ(run.result.geometry.grid_width, whole.result.geometry.grid_width) << what;
      EXPECT_EQ(run.result.first_column, whole.result.first_column) << what;
      EXPECT_EQ(run.result.last_column, whole.result.last_column) << what;
      EXPECT_EQ(run.result.last_row, whole.result.last_row) << what;
    }
  }
}

// Runs without dumps give the reference. Each unusable path must then give the same result in
// everything but the dump counts.
TEST_F(ApiStatus, ADumpDirectoryThatTakesNoFileChangesOnlyTheCounts) {
  // A directory that does not exist, and a path longer than any the writer takes: every
  // file fails, the status and the figures stand, and nothing is made.
  const Grey card{640, 960, bizcard_test::CardScene()};
  const bizcard_frame frame = bizcard_api_test::Packed(card);
  const std::string missing = (dir() / "missing").string();
  const std::string tooLong = (dir() / std::string(5000, 'd')).string();
  const bizcard_api_test::PresenceRun quiet = bizcard_api_test::RunPresence(frame, nullptr);
  // The frame is compared with itself, since what matters here is the writing of files and not the
  // verdict.
  const bizcard_api_test::CompareRun still =
      bizcard_api_test::RunCompare(bizcard_api_test::Comparison::kStill, frame, frame, nullptr);
  for (const std::string& path : {missing, tooLong}) {
    const std::string what = path == missing ? "missing directory" : "path of 5000 bytes";
    bizcard::HeapResetStats();
    const bizcard_api_test::PresenceRun run = bizcard_api_test::RunPresence(frame, path.c_str());
    EXPECT_EQ(run.result.dumps_written, 0) << what;
    // Every file is tried and counted, five for presence and six for stillness below: the first
    // failure does not stop the rest.
    EXPECT_EQ(run.result.dumps_failed, 5) << what;
    // The false leaves the dump counts out of the comparison, as they are the one thing that must
    // differ from the quiet run.
    bizcard_api_test::ExpectSamePresence(run, quiet, false, what);
    const bizcard_api_test::CompareRun compared = bizcard_api_test::RunCompare(
        bizcard_api_test::Comparison::kStill, frame, frame, path.c_str());
    EXPECT_EQ(compared.result.dumps_written, 0) << what;
    EXPECT_EQ(compared.result.dumps_failed, 6) << what;
    bizcard_api_test::ExpectSameCompare(compared, still, false, what);
    // Covers both runs on this path, since the counters were last reset before the first of them.
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks) << what;
    EXPECT_EQ(stats.liveBytes, 0u) << what;
  }
  // The writer must not create the directory it was pointed at.
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(fs::is_empty("out"));
  EXPECT_TRUE(bizcard_test::ListFiles(dir()).empty());
}

TEST_F(ApiStatus, AMissingDumpDirectoryIsNamedAsTheReason) {
  // The reason of the first failed file, the same on every system; none where every file
  // was written or none was asked for.
  const Grey card{640, 960, bizcard_test::CardScene()};
  const bizcard_frame frame = bizcard_api_test::Packed(card);
  const std::string missing = (dir() / "missing").string();
  // The last entry points into the string missing, which therefore has to stay alive and unchanged
  // while the table is in use.
  const struct {
    const char* directory;
    int failure;
  } cases[] = {{nullptr, BIZCARD_DUMP_OK},
               {"out", BIZCARD_DUMP_OK},
               {missing.c_str(), BIZCARD_DUMP_NO_FOLDER}};
  for (const auto& c : cases) {
    // A std::string cannot be made from a null pointer, so the case without dumps gets a label of
    // its own.
    const std::string what = c.directory == nullptr ? "no dumps" : c.directory;
    const bizcard_api_test::PresenceRun presence =
        bizcard_api_test::RunPresence(frame, c.directory);
    // Ties the count to the reason: files have failed exactly when a reason other than
    // BIZCARD_DUMP_OK is given.
    EXPECT_EQ(presence.result.dumps_failed > 0, c.failure != BIZCARD_DUMP_OK) << what;
    EXPECT_EQ(presence.result.dump_failure, c.failure) << what;
    for (const auto comparison :
         {bizcard_api_test::Comparison::kChange, bizcard_api_test::Comparison::kStill}) {
      const bizcard_api_test::CompareRun compared =
          bizcard_api_test::RunCompare(comparison, frame, frame, c.directory);
      EXPECT_EQ(compared.result.dumps_failed > 0, c.failure != BIZCARD_DUMP_OK) << what;
      EXPECT_EQ(compared.result.dump_failure, c.failure) << what;
    }
  }
  EXPECT_FALSE(fs::exists(missing));
}

TEST(ApiStatusText, EveryDumpFailureHasASentenceOfItsOwn) {
  std::set<std::string> texts;
  // Walks the values from first to last, so they must be consecutive. A failure added after
  // BIZCARD_DUMP_WRITE_FAILED with a text of its own makes the "unknown" check below fail until
  // this bound is moved.
  for (int failure = BIZCARD_DUMP_OK; failure <= BIZCARD_DUMP_WRITE_FAILED; ++failure) {
    const char* text = bizcard_dump_text(failure);
    // Must stop the test, because building a std::string from a null pointer is undefined.
    ASSERT_NE(text, nullptr) << failure;
    EXPECT_STRNE(text, "unknown") << failure;
    // The insert reports false when the text is already in the set, that is, when two failures
    // share a sentence.
    EXPECT_TRUE(texts.insert(text).second) << failure << ": " << text;
  }
  // One below zero, one past the last value and both ends of int: a table lookup without a range
  // check would read outside its table here.
  for (int failure : {-1, BIZCARD_DUMP_WRITE_FAILED + 1, INT_MAX, INT_MIN}) {
    EXPECT_STREQ(bizcard_dump_text(failure), "unknown") << failure;
  }
}

TEST(ApiStatusText, EveryStatusHasASentenceOfItsOwn) {
  std::set<std::string> texts;
  // The same walk over the statuses, from BIZCARD_UNFILLED to BIZCARD_BUFFER_TOO_SMALL, so a new
  // status at the end has to move this bound as well.
  for (int status = BIZCARD_UNFILLED; status <= BIZCARD_BUFFER_TOO_SMALL; ++status) {
    const char* text = bizcard_status_text(status);
    ASSERT_NE(text, nullptr) << status;
    EXPECT_STRNE(text, "unknown status") << status;
    EXPECT_TRUE(texts.insert(text).second) << status << ": " << text;
  }
  for (int status : {-1, BIZCARD_BUFFER_TOO_SMALL + 1, INT_MAX, INT_MIN}) {
    EXPECT_STREQ(bizcard_status_text(status), "unknown status") << status;
  }
  // MAJOR.MINOR.PATCH: three runs of digits with a dot between each two.
  int dots = 0;
  // Starts false so that a leading dot fails. In "1..2" the second dot fails too, because the
  // character before it is no digit.
  bool digitBefore = false;
  const std::string version = bizcard_version();
  for (const char c : version) {
    const bool digit = c >= '0' && c <= '9';
    EXPECT_TRUE(digit || (c == '.' && digitBefore)) << version;
    dots += c == '.' ? 1 : 0;
    digitBefore = digit;
  }
  EXPECT_EQ(dots, 2) << version;
  // Catches a trailing dot: "1.2." has its two dots but ends on one. Together with the count this
  // leaves exactly three runs, none of them empty.
  EXPECT_TRUE(digitBefore) << version;
}

}  // namespace
