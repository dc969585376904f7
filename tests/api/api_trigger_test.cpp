// api_trigger_test.cpp -- the capture trigger through the public API: its work buffer, its
// refusals in the header's order, times, sizes, refused heap requests, and painted sequences
// with the states they must give in every layout
//
// Two suites. ApiTrigger holds the contract that any answer of the analyses keeps: records,
// buffer, checks and what a refusal leaves. ApiTriggerCourse needs the locator to find the
// painted cards and the motion measure to see the hand and the nudges.
//
// A refused call must not read a pixel, so the refusal rows describe their frames on a block
// of one byte: a read of the second is a heap overflow under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/api_support.h"
#include "test_hooks.h"
#include "test_support.h"
#include "trigger/trigger_scenes.h"
#include "trigger/trigger_work.h"

namespace {

namespace fs = std::filesystem;
using bizcard_api_test::Described;
using bizcard_api_test::LaidOut;
using bizcard_api_test::Layout;
using bizcard_trigger_test::Fed;
using bizcard_trigger_test::Grey;
using bizcard_trigger_test::Sequence;
using bizcard_trigger_test::Shot;
using bizcard_trigger_test::Trigger;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

std::vector<bizcard_frame> PackedFrames(const std::vector<Grey>& greys) {
  std::vector<bizcard_frame> frames;
  frames.reserve(greys.size());
  for (const Grey& g : greys) {
    frames.push_back(bizcard_api_test::Packed(g));
  }
  return frames;
}

// The sequence of that name at the tests' size.
Sequence Named(const std::string& prefix, int32_t width = kWidth, int32_t height = kHeight) {
  for (const Sequence& s : bizcard_trigger_test::Sequences(width, height)) {
    if (s.name.rfind(prefix, 0) == 0) {
      return s;
    }
  }
  ADD_FAILURE() << "no sequence " << prefix;
  return {};
}

// Figures a refused call must not leave standing: the record is filled with them first.
void Scribble(bizcard_trigger_result* r) {
  r->status = 99;
  r->state = BIZCARD_TRIGGER_READY;
  r->restarted = r->has_card = 1;
  r->card.score = 0.77;
  r->card_count = 77;
  r->steady_ms = 77;
  r->moved_share = r->brightness_shift = 0.77;
  r->fired = 77;
}

class ApiTrigger : public bizcard_test::InTempDir {
 protected:
  void TearDown() override {
    bizcard::HeapRefuseNth(0);
    bizcard::ForcePortableKernels(false);
    InTempDir::TearDown();
  }

  // Feeds `frame` at `time` with a scribbled record and checks what a refusal leaves: the
  // status, in the record too, state NONE and every figure 0, the buffer as it was, no heap
  // block obtained.
  void ExpectRefused(bizcard_trigger* trigger, const bizcard_frame* frame, int64_t time,
                     const bizcard_trigger_options* options, bizcard_status expected,
                     const std::string& what) {
    const bool hasBuffer = trigger != nullptr && trigger->work != nullptr;
    const auto* work = hasBuffer ? static_cast<const uint8_t*>(trigger->work) : nullptr;
    const std::vector<uint8_t> before =
        hasBuffer ? std::vector<uint8_t>(work, work + trigger->work_size) : std::vector<uint8_t>{};
    bizcard_trigger_result r;
    bizcard_trigger_result_init(&r);
    Scribble(&r);
    bizcard::HeapResetStats();
    EXPECT_EQ(bizcard_trigger_feed(trigger, frame, time, options, &r), expected) << what;
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    bizcard_trigger_result zero;
    bizcard_trigger_result_init(&zero);
    zero.status = expected;
    EXPECT_TRUE(bizcard_trigger_test::SameResult(r, zero)) << what << ": the record holds figures";
    EXPECT_EQ(stats.obtainedBlocks, 0) << what;
    EXPECT_EQ(stats.refusedBlocks, 0) << what;
    if (hasBuffer) {
      EXPECT_TRUE(std::vector<uint8_t>(work, work + before.size()) == before)
          << what << ": the buffer changed";
    }
  }

  // A trigger that has taken one painted frame at time 1000.
  std::unique_ptr<Trigger> Fed1000(size_t bytes = bizcard_trigger_work_size(kWidth, kHeight)) {
    auto t = std::make_unique<Trigger>(bytes);
    const bizcard_frame frame = bizcard_api_test::Packed(card_);
    bizcard_trigger_result r;
    bizcard_trigger_result_init(&r);
    EXPECT_EQ(bizcard_trigger_feed(&t->record(), &frame, 1000, nullptr, &r), BIZCARD_JUDGED);
    return t;
  }

  const Grey card_ = bizcard_trigger_test::Paint(
      kWidth, kHeight, Shot{{bizcard_trigger_test::MiddleCard(kWidth, kHeight)}, {}, 0}, 1);
  // One byte: the frames of the refusal rows point here and must never be read.
  std::unique_ptr<uint8_t[]> byte_{new uint8_t[1]{42}};
};

class ApiTriggerCourse : public ApiTrigger {};

TEST_F(ApiTrigger, TheWorkSizeIsTheLocatorsSizesAndServesEverySmallerFrame) {
  const struct {
    int width, height;
  } refused[] = {{63, 64},
                 {64, 63},
                 {0, 0},
                 {-64, 64},
                 {64, INT_MIN},
                 {BIZCARD_LOCATE_MAX_WIDTH + 1, 64},
                 {64, BIZCARD_LOCATE_MAX_HEIGHT + 1},
                 {16384, 16385},
                 {INT_MAX, INT_MAX}};
  for (const auto& s : refused) {
    EXPECT_EQ(bizcard_trigger_work_size(s.width, s.height), 0u) << s.width << " x " << s.height;
  }
  // The largest frames: no product overflows on any system, and the buffer holds three
  // frames' places, 4 x 4 pixels each at two bytes a plane, three planes, up to the grid's
  // cap of 2^20 places.
  const struct {
    int width, height;
  } caps[] = {{BIZCARD_LOCATE_MAX_WIDTH, 1023}, {64, BIZCARD_LOCATE_MAX_HEIGHT}, {16384, 16384}};
  for (const auto& s : caps) {
    const uint64_t places =
        std::min<uint64_t>(static_cast<uint64_t>(s.width / 4) * static_cast<uint64_t>(s.height / 4),
                           uint64_t{1} << 20);
    const size_t bytes = bizcard_trigger_work_size(s.width, s.height);
    EXPECT_GE(bytes, 3 * 3 * 2 * places) << s.width << " x " << s.height;
    EXPECT_LT(bytes, 3 * 3 * 2 * places + 4096) << s.width << " x " << s.height;
  }
  // Growing with each side: a buffer for one size serves every smaller one.
  const int sides[] = {64, 65, 100, 240, 320, 1000};
  for (int w : sides) {
    for (int h : sides) {
      for (int w2 : sides) {
        for (int h2 : sides) {
          if (w2 <= w && h2 <= h) {
            EXPECT_LE(bizcard_trigger_work_size(w2, h2), bizcard_trigger_work_size(w, h))
                << w2 << " x " << h2 << " within " << w << " x " << h;
          }
        }
      }
    }
  }
}

TEST_F(ApiTrigger, StartRefusesWhatCannotHoldATrigger) {
  const size_t smallest = bizcard_trigger_work_size(64, 64);
  std::vector<double> storage(smallest / sizeof(double) + 1, 0.25);
  auto untouched = [&] {
    for (double d : storage) {
      if (d != 0.25) {
        return false;
      }
    }
    return true;
  };
  EXPECT_EQ(bizcard_trigger_start(nullptr, storage.data(), smallest), BIZCARD_BAD_RECORD);
  for (size_t size : {size_t{0}, sizeof(bizcard_trigger) - 1, sizeof(bizcard_trigger) + 8}) {
    bizcard_trigger t{size, nullptr, 5};
    EXPECT_EQ(bizcard_trigger_start(&t, storage.data(), smallest), BIZCARD_BAD_RECORD) << size;
    EXPECT_EQ(t.work, nullptr) << size;
    EXPECT_EQ(t.work_size, 5u) << size;
  }
  bizcard_trigger t{sizeof(bizcard_trigger), nullptr, 0};
  EXPECT_EQ(bizcard_trigger_start(&t, nullptr, smallest), BIZCARD_BAD_RECORD);
  EXPECT_EQ(bizcard_trigger_start(&t, storage.data(), smallest - 1), BIZCARD_BAD_RECORD);
  // The frames' places are read where they lie: an odd address is refused.
  EXPECT_EQ(
      bizcard_trigger_start(&t, reinterpret_cast<unsigned char*>(storage.data()) + 1, smallest),
      BIZCARD_BAD_RECORD);
  EXPECT_EQ(t.work, nullptr);
  EXPECT_TRUE(untouched());
  EXPECT_EQ(bizcard_trigger_start(&t, storage.data(), smallest), BIZCARD_JUDGED);
  EXPECT_EQ(t.work, storage.data());
  EXPECT_EQ(t.work_size, smallest);
}

TEST_F(ApiTrigger, ABadResultRecordIsLeftAsItWas) {
  std::unique_ptr<Trigger> t = Fed1000();
  const std::vector<uint8_t> buffer = t->Bytes();
  const bizcard_frame frame = bizcard_api_test::Packed(card_);
  EXPECT_EQ(bizcard_trigger_feed(&t->record(), &frame, 2000, nullptr, nullptr), BIZCARD_BAD_RECORD);
  for (size_t size : {size_t{0}, sizeof(bizcard_trigger_result) - 1,
                      sizeof(bizcard_trigger_result) + 8, sizeof(bizcard_locate_result)}) {
    bizcard_trigger_result r;
    bizcard_trigger_result_init(&r);
    Scribble(&r);
    r.struct_size = size;
    const auto before = bizcard_api_test::BytesOf(&r);
    EXPECT_EQ(bizcard_trigger_feed(&t->record(), &frame, 2000, nullptr, &r), BIZCARD_BAD_RECORD)
        << size;
    EXPECT_EQ(bizcard_trigger_feed(nullptr, nullptr, 0, nullptr, &r), BIZCARD_BAD_RECORD) << size;
    EXPECT_TRUE(bizcard_api_test::BytesOf(&r) == before) << size;
  }
  EXPECT_TRUE(t->Bytes() == buffer);
}

TEST_F(ApiTrigger, EachFaultIsRefusedInTheHeadersOrderBeforeAPixelIsRead) {
  // The trigger record and its buffer, the options, the frame, the motion measure's area,
  // the buffer against the frame, the time: each row with everything after it wrong too.
  const uint8_t* byte = byte_.get();
  const bizcard_frame good = Described(byte, kWidth, kHeight, kWidth, 1);
  const bizcard_frame unstepped = Described(byte, kWidth, kHeight, kWidth, 0);
  const bizcard_frame tooSmall = Described(byte, 63, kHeight, 63, 1);
  const bizcard_frame tooLarge =
      Described(byte, BIZCARD_LOCATE_MAX_WIDTH + 1, 64, BIZCARD_LOCATE_MAX_WIDTH + 1, 1);
  // A place (4 pixels) wider than the buffer holds; a pixel wider reads into the same places.
  const bizcard_frame larger = Described(byte, kWidth + 4, kHeight, kWidth + 4, 1);
  const bizcard_frame nullPixels = Described(nullptr, kWidth, kHeight, kWidth, 1);
  bizcard_motion_options outside;
  bizcard_motion_options_init(&outside);
  outside.area = bizcard_rect{kWidth - 63, 0, kWidth + 5, 64};  // past the larger frame too
  bizcard_trigger_options outsideArea;
  bizcard_trigger_options_init(&outsideArea);
  outsideArea.motion = &outside;

  // Options refused by their own rules or by those of the records they point to.
  std::vector<std::pair<std::string, bizcard_trigger_options>> badOptions;
  bizcard_locate_options badLocate;
  bizcard_locate_options_init(&badLocate);
  badLocate.min_score = std::numeric_limits<double>::quiet_NaN();
  bizcard_locate_options emptyLocateDump;
  bizcard_locate_options_init(&emptyLocateDump);
  emptyLocateDump.dump_directory = "";
  bizcard_motion_options badMotion;
  bizcard_motion_options_init(&badMotion);
  badMotion.noise_factor = 0.0;
  bizcard_motion_options emptyMotionDump;
  bizcard_motion_options_init(&emptyMotionDump);
  emptyMotionDump.dump_directory = "";
  bizcard_motion_options shortMotion;
  bizcard_motion_options_init(&shortMotion);
  shortMotion.struct_size -= 1;
  {
    bizcard_trigger_options o;
    bizcard_trigger_options_init(&o);
    auto add = [&](const std::string& name,
                   const std::function<void(bizcard_trigger_options&)>& f) {
      bizcard_trigger_options changed = o;
      f(changed);
      badOptions.push_back({name, changed});
    };
    add("options of size 0", [](auto& x) { x.struct_size = 0; });
    add("options a byte long", [](auto& x) { x.struct_size = sizeof x + 1; });
    add("settle_ms -1", [](auto& x) { x.settle_ms = -1; });
    add("settle_ms INT_MIN", [](auto& x) { x.settle_ms = INT_MIN; });
    add("locator's min_score NaN", [&](auto& x) { x.locate = &badLocate; });
    add("locator's empty dump directory", [&](auto& x) { x.locate = &emptyLocateDump; });
    add("motion's noise_factor 0", [&](auto& x) { x.motion = &badMotion; });
    add("motion's empty dump directory", [&](auto& x) { x.motion = &emptyMotionDump; });
    add("motion's record a byte short", [&](auto& x) { x.motion = &shortMotion; });
  }

  std::unique_ptr<Trigger> t = Fed1000();
  bizcard_trigger& started = t->record();
  // A trigger whose buffer was never started, one whose header was damaged in each field,
  // one told it is smaller than the frame it keeps.
  std::vector<double> blank(bizcard_trigger_work_size(kWidth, kHeight) / sizeof(double) + 1);
  bizcard_trigger unstarted{sizeof(bizcard_trigger), blank.data(),
                            bizcard_trigger_work_size(kWidth, kHeight)};
  bizcard_trigger noBuffer = started;
  noBuffer.work = nullptr;
  bizcard_trigger wrongSize = started;
  wrongSize.struct_size += 1;
  bizcard_trigger shrunk = started;
  shrunk.work_size = bizcard_trigger_work_size(kWidth - 4, kHeight);
  bizcard_trigger tiny = started;
  tiny.work_size = 16;

  for (const auto& [name, options] : badOptions) {
    for (const bizcard_frame* frame :
         {&good, &unstepped, &tooSmall, &nullPixels, static_cast<const bizcard_frame*>(nullptr)}) {
      ExpectRefused(&started, frame, 0, &options, BIZCARD_BAD_RECORD, name);
      ExpectRefused(nullptr, frame, 0, &options, BIZCARD_BAD_RECORD, name + ", no trigger");
    }
  }
  for (bizcard_trigger* broken : {&unstarted, &noBuffer, &wrongSize, &shrunk, &tiny}) {
    ExpectRefused(broken, &good, 5000, nullptr, BIZCARD_BAD_RECORD, "a broken trigger record");
    ExpectRefused(broken, nullptr, 0, &badOptions[0].second, BIZCARD_BAD_RECORD,
                  "a broken trigger record before its options");
  }
  ExpectRefused(nullptr, &good, 5000, nullptr, BIZCARD_BAD_RECORD, "no trigger");
  const struct {
    const char* name;
    const bizcard_frame* frame;
    const bizcard_trigger_options* options;
    int64_t time;
    bizcard_status status;
  } rows[] = {
      {"NULL frame", nullptr, &outsideArea, 0, BIZCARD_NULL_FRAME},
      {"NULL pixels, step 0", &nullPixels, &outsideArea, 0, BIZCARD_NULL_FRAME},
      {"step 0, too small", &unstepped, &outsideArea, 0, BIZCARD_BAD_LAYOUT},
      {"63 columns", &tooSmall, &outsideArea, 0, BIZCARD_FRAME_TOO_SMALL},
      {"262146 columns", &tooLarge, &outsideArea, 0, BIZCARD_FRAME_TOO_LARGE},
      {"an area outside the frame", &larger, &outsideArea, 0, BIZCARD_BAD_AREA},
      {"a frame larger than the buffer", &larger, nullptr, 0, BIZCARD_BUFFER_TOO_SMALL},
      {"the previous frame's time", &good, nullptr, 1000, BIZCARD_TIME_NOT_FORWARD},
      {"a millisecond earlier", &good, nullptr, 999, BIZCARD_TIME_NOT_FORWARD},
      {"the clock's first time", &good, nullptr, INT64_MIN, BIZCARD_TIME_NOT_FORWARD},
  };
  for (const auto& row : rows) {
    ExpectRefused(&started, row.frame, row.time, row.options, row.status, row.name);
  }
  // The header damaged in any of its bytes, one at a time.
  for (size_t i = 0; i < sizeof(bizcard::WorkHeader); ++i) {
    unsigned char* at = t->work() + i;
    *at ^= 0x10;
    ExpectRefused(&started, &good, 5000, nullptr, BIZCARD_BAD_RECORD,
                  "header byte " + std::to_string(i) + " flipped");
    *at ^= 0x10;
  }
}

TEST_F(ApiTrigger, AnyTimeStartsAFreshTriggerAndNoneGoesBack) {
  // The first frame takes any time, the clock's first included; from then on each must be
  // later, and one refused leaves the trigger as if it had never been fed.
  const bizcard_frame frame = bizcard_api_test::Packed(card_);
  for (int64_t first : {INT64_MIN, int64_t{-5}, int64_t{0}, INT64_MAX - 1}) {
    Trigger t(bizcard_trigger_work_size(kWidth, kHeight));
    bizcard_trigger_result r;
    bizcard_trigger_result_init(&r);
    EXPECT_EQ(bizcard_trigger_feed(&t.record(), &frame, first, nullptr, &r), BIZCARD_JUDGED);
    EXPECT_EQ(r.state, BIZCARD_TRIGGER_SETTLING) << first;
    EXPECT_EQ(r.steady_ms, 0) << first;
    EXPECT_EQ(bizcard_trigger_feed(&t.record(), &frame, first, nullptr, &r),
              BIZCARD_TIME_NOT_FORWARD);
    EXPECT_EQ(bizcard_trigger_feed(&t.record(), &frame, first + 1, nullptr, &r), BIZCARD_JUDGED);
  }
  // Refused frames between judged ones change nothing: the same records as without them.
  const Sequence s = Named("nudged");
  const std::vector<Grey> greys = bizcard_trigger_test::PaintSequence(s);
  const std::vector<bizcard_frame> frames = PackedFrames(greys);
  const std::vector<Fed> plain = bizcard_trigger_test::FeedSequence(s, frames);
  Trigger t(bizcard_trigger_work_size(kWidth, kHeight));
  std::vector<Fed> interrupted;
  bizcard_trigger_options o;
  bizcard_trigger_options_init(&o);
  o.settle_ms = s.settleMs;
  for (size_t i = 0; i < frames.size(); ++i) {
    const int64_t time = static_cast<int64_t>(i) * s.frameMs;
    Fed f{};
    bizcard_trigger_result_init(&f.result);
    f.status = bizcard_trigger_feed(&t.record(), &frames[i], time, &o, &f.result);
    interrupted.push_back(f);
    bizcard_trigger_result again;
    bizcard_trigger_result_init(&again);
    const std::vector<uint8_t> before = t.Bytes();
    EXPECT_EQ(bizcard_trigger_feed(&t.record(), &frames[(i + 3) % frames.size()], time - i % 2, &o,
                                   &again),
              BIZCARD_TIME_NOT_FORWARD);
    EXPECT_EQ(again.state, BIZCARD_TRIGGER_NONE);
    EXPECT_TRUE(t.Bytes() == before) << "frame " << i;
  }
  bizcard_trigger_test::ExpectSameRuns(interrupted, plain, "times refused between frames");
}

TEST_F(ApiTrigger, AFrameOfAnotherSizeStartsOverAndABufferServesEverySmallerOne) {
  std::unique_ptr<Trigger> t = Fed1000();
  const Shot card{{bizcard_trigger_test::MiddleCard(256, 192)}, {}, 0};
  const Grey smaller = bizcard_trigger_test::Paint(256, 192, card, 3);
  const bizcard_frame frame = bizcard_api_test::Packed(smaller);
  bizcard_trigger_result r;
  bizcard_trigger_result_init(&r);
  ASSERT_EQ(bizcard_trigger_feed(&t->record(), &frame, 1100, nullptr, &r), BIZCARD_JUDGED);
  EXPECT_EQ(r.restarted, 1);
  EXPECT_EQ(r.state, BIZCARD_TRIGGER_SETTLING);
  EXPECT_EQ(r.steady_ms, 0);
  EXPECT_EQ(r.moved_share, 0.0);
  // Then it goes on as any trigger would from there, its time included.
  EXPECT_EQ(bizcard_trigger_feed(&t->record(), &frame, 1100, nullptr, &r),
            BIZCARD_TIME_NOT_FORWARD);
  ASSERT_EQ(bizcard_trigger_feed(&t->record(), &frame, 1200, nullptr, &r), BIZCARD_JUDGED);
  EXPECT_EQ(r.restarted, 0);
  EXPECT_EQ(r.steady_ms, 100);
  // A frame one place (4 pixels) larger either way than the buffer was made for is refused,
  // and changes nothing; the size it was made for is taken again, starting over once more.
  for (const auto& [w, h] : {std::pair{kWidth + 4, kHeight}, std::pair{kWidth, kHeight + 4}}) {
    const Grey larger = bizcard_trigger_test::Paint(w, h, card, 4);
    const bizcard_frame big = bizcard_api_test::Packed(larger);
    ExpectRefused(&t->record(), &big, 5000, nullptr, BIZCARD_BUFFER_TOO_SMALL,
                  std::to_string(w) + " x " + std::to_string(h));
  }
  const bizcard_frame again = bizcard_api_test::Packed(card_);
  ASSERT_EQ(bizcard_trigger_feed(&t->record(), &again, 1300, nullptr, &r), BIZCARD_JUDGED);
  EXPECT_EQ(r.restarted, 1);
  EXPECT_EQ(r.state, BIZCARD_TRIGGER_SETTLING);
}

TEST_F(ApiTrigger, ItsMotionFiguresAreTheMotionMeasuresOnThePixels) {
  // The trigger remembers frames as places, never pixels: its figures against the previous
  // frame are still bizcard_motion's on the two frames, over the whole frame and over an
  // area of it, a hand in the frame or not.
  const bizcard_api_test::CardPlacement card = bizcard_trigger_test::MiddleCard(kWidth, kHeight);
  const Grey before = bizcard_trigger_test::Paint(kWidth, kHeight, Shot{{card}, {}, 0}, 1);
  const Grey hand =
      bizcard_trigger_test::Paint(kWidth, kHeight, Shot{{card}, {{60, 200, 40, 70}}, 3}, 2);
  const Grey lit = bizcard_trigger_test::Paint(kWidth, kHeight, Shot{{card}, {}, 9}, 3);
  bizcard_motion_options whole;
  bizcard_motion_options_init(&whole);
  bizcard_motion_options part = whole;
  part.area = bizcard_rect{30, 20, 250, 220};
  for (const bizcard_motion_options* motion : {&whole, &part}) {
    for (const Grey* after : {&hand, &lit}) {
      const bizcard_frame a = bizcard_api_test::Packed(before);
      const bizcard_frame b = bizcard_api_test::Packed(*after);
      bizcard_motion_result expected;
      bizcard_motion_result_init(&expected);
      ASSERT_EQ(bizcard_motion(&b, &a, motion, &expected), BIZCARD_JUDGED);
      // The hand moved; the light rose by 9 levels against the first frame's 0.
      ASSERT_TRUE(after == &hand ? expected.moved != 0 : expected.brightness_shift > 5);
      bizcard_trigger_options o;
      bizcard_trigger_options_init(&o);
      o.motion = motion;
      Trigger t(bizcard_trigger_work_size(kWidth, kHeight));
      bizcard_trigger_result r;
      bizcard_trigger_result_init(&r);
      ASSERT_EQ(bizcard_trigger_feed(&t.record(), &a, 0, &o, &r), BIZCARD_JUDGED);
      ASSERT_EQ(bizcard_trigger_feed(&t.record(), &b, 100, &o, &r), BIZCARD_JUDGED);
      EXPECT_EQ(r.moved_share, expected.moved_share);
      EXPECT_EQ(r.brightness_shift, expected.brightness_shift);
      EXPECT_EQ(r.state == BIZCARD_TRIGGER_MOVING, expected.moved != 0);
    }
  }
}

TEST_F(ApiTrigger, TheWorkBufferIsTheWholeTrigger) {
  // Its bytes copied (to another alignment, too) make a second trigger that goes on as the
  // first; starting again forgets everything but nothing else.
  const Sequence s = Named("nudged");
  const std::vector<Grey> greys = bizcard_trigger_test::PaintSequence(s);
  const std::vector<bizcard_frame> frames = PackedFrames(greys);
  const std::vector<Fed> plain = bizcard_trigger_test::FeedSequence(s, frames);
  const size_t bytes = bizcard_trigger_work_size(kWidth, kHeight);
  for (size_t cut = 1; cut + 1 < frames.size(); cut += 3) {
    const std::string what = "copied after frame " + std::to_string(cut);
    Trigger first(bytes);
    const std::vector<bizcard_frame> head(frames.begin(),
                                          frames.begin() + static_cast<ptrdiff_t>(cut));
    std::vector<Fed> fed = bizcard_trigger_test::FeedSequence(&first, s, head);
    std::vector<uint16_t> copy(bytes / 2 + 2);
    std::memcpy(copy.data() + 1, first.work(), bytes);
    bizcard_trigger second{sizeof(bizcard_trigger), copy.data() + 1, bytes};
    bizcard_trigger_options o;
    bizcard_trigger_options_init(&o);
    o.settle_ms = s.settleMs;
    for (size_t i = cut; i < frames.size(); ++i) {
      Fed f{};
      bizcard_trigger_result_init(&f.result);
      f.status = bizcard_trigger_feed(&second, &frames[i], static_cast<int64_t>(i) * s.frameMs, &o,
                                      &f.result);
      fed.push_back(f);
    }
    bizcard_trigger_test::ExpectSameRuns(fed, plain, what);
  }
  Trigger t(bytes);
  bizcard_trigger_test::FeedSequence(&t, s, frames);
  ASSERT_EQ(bizcard_trigger_start(&t.record(), t.work(), bytes), BIZCARD_JUDGED);
  const std::vector<Fed> over = bizcard_trigger_test::FeedSequence(&t, s, frames);
  bizcard_trigger_test::ExpectSameRuns(over, plain, "started again");
}

TEST_F(ApiTrigger, DefaultsAndDumpDirectoriesChangeNothing) {
  // NULL options, options at their defaults and analyses' records that name a dump directory
  // give the same records, and no file is written anywhere.
  const Sequence s = Named("nudged");
  const std::vector<Grey> greys = bizcard_trigger_test::PaintSequence(s);
  const std::vector<bizcard_frame> frames = PackedFrames(greys);
  const std::vector<Fed> plain = bizcard_trigger_test::FeedSequence(s, frames);
  fs::create_directory("out");
  bizcard_locate_options locate;
  bizcard_locate_options_init(&locate);
  locate.dump_directory = "out";
  bizcard_motion_options motion;
  bizcard_motion_options_init(&motion);
  motion.dump_directory = "out";
  bizcard_trigger_options dumping;
  bizcard_trigger_options_init(&dumping);
  dumping.locate = &locate;
  dumping.motion = &motion;
  Trigger t(bizcard_trigger_work_size(kWidth, kHeight));
  bizcard_trigger_test::ExpectSameRuns(bizcard_trigger_test::FeedSequence(&t, s, frames, &dumping),
                                       plain, "dump directories named");
  EXPECT_TRUE(fs::is_empty("out"));
  EXPECT_EQ(bizcard_test::ListFiles(dir()), std::vector<std::string>{});
  // The default settle time is the header's.
  bizcard_trigger_options defaults;
  bizcard_trigger_options_init(&defaults);
  EXPECT_EQ(defaults.settle_ms, BIZCARD_TRIGGER_SETTLE_MS);
  EXPECT_EQ(defaults.struct_size, sizeof defaults);
}

TEST_F(ApiTrigger, EveryStateHasASentenceOfItsOwn) {
  std::set<std::string> texts;
  for (int state = BIZCARD_TRIGGER_NONE; state <= BIZCARD_TRIGGER_LEFT; ++state) {
    const std::string text = bizcard_trigger_state_text(state);
    EXPECT_NE(text, "unknown state") << state;
    EXPECT_TRUE(texts.insert(text).second) << state << ": " << text;
  }
  for (int state : {-1, BIZCARD_TRIGGER_LEFT + 1, INT_MAX, INT_MIN}) {
    EXPECT_STREQ(bizcard_trigger_state_text(state), "unknown state") << state;
  }
}

// ---------------------------------------------------------------------------------------
// The course: these need the analyses to see what was painted.

TEST_F(ApiTriggerCourse, SequencesGiveTheirStates) {
  for (const Sequence& s : bizcard_trigger_test::Sequences(kWidth, kHeight)) {
    const std::vector<Grey> greys = bizcard_trigger_test::PaintSequence(s);
    bizcard::HeapResetStats();
    const std::vector<Fed> fed = bizcard_trigger_test::FeedSequence(s, PackedFrames(greys));
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    bizcard_trigger_test::ExpectStates(s, fed);
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks) << s.name;
    EXPECT_EQ(stats.liveBytes, 0u) << s.name;
  }
}

TEST_F(ApiTriggerCourse, ReadyGivesTheCardLaidDownLast) {
  // The corners at ready are the painted card's; with two cards, the one added.
  for (const char* name : {"laid down", "a second card"}) {
    const Sequence s = Named(name);
    const std::vector<Grey> greys = bizcard_trigger_test::PaintSequence(s);
    const std::vector<Fed> fed = bizcard_trigger_test::FeedSequence(s, PackedFrames(greys));
    ASSERT_EQ(fed.size(), s.beats.size());
    size_t readies = 0;
    for (size_t i = 0; i < fed.size(); ++i) {
      if (fed[i].result.state != BIZCARD_TRIGGER_READY) {
        continue;
      }
      ++readies;
      const bizcard_api_test::CardPlacement& laid = s.beats[i].shot.cards.back();
      const std::vector<bizcard_point> truth = bizcard_api_test::OrderedCorners(laid);
      double worst = 0.0;
      for (size_t k = 0; k < 4; ++k) {
        worst = std::max(worst, std::hypot(fed[i].result.card.corners[k].x - truth[k].x,
                                           fed[i].result.card.corners[k].y - truth[k].y));
      }
      EXPECT_LE(worst, 1.0) << name << ", frame " << i;
      EXPECT_EQ(fed[i].result.card_count, s.beats[i].shot.cards.size()) << name;
    }
    EXPECT_GE(readies, 1u) << name;
  }
}

TEST_F(ApiTriggerCourse, LayoutsAndKernelsChangeNothing) {
  // Every record of the packed run, bit for bit, with every frame in one layout, with the
  // layouts taking turns frame by frame, and with the portable kernels.
  for (const char* name : {"a second card", "taken away"}) {
    const Sequence s = Named(name);
    const std::vector<Grey> greys = bizcard_trigger_test::PaintSequence(s);
    const std::vector<Fed> packed = bizcard_trigger_test::FeedSequence(s, PackedFrames(greys));
    uint32_t seed = 1;
    auto runLaidOut = [&](auto layoutOf, const std::string& what) {
      std::vector<LaidOut> laid;
      std::vector<bizcard_frame> frames;
      laid.reserve(greys.size());
      for (size_t i = 0; i < greys.size(); ++i) {
        laid.emplace_back(greys[i], layoutOf(i), seed++);
        frames.push_back(laid.back().frame());
      }
      bizcard_trigger_test::ExpectSameRuns(bizcard_trigger_test::FeedSequence(s, frames), packed,
                                           std::string(name) + ", " + what);
    };
    for (Layout layout : bizcard_api_test::kLayouts) {
      runLaidOut([layout](size_t) { return layout; }, bizcard_api_test::LayoutName(layout));
    }
    runLaidOut(
        [](size_t i) {
          return bizcard_api_test::kLayouts[i % std::size(bizcard_api_test::kLayouts)];
        },
        "a layout a frame");
    bizcard::ForcePortableKernels(true);
    bizcard_trigger_test::ExpectSameRuns(bizcard_trigger_test::FeedSequence(s, PackedFrames(greys)),
                                         packed, std::string(name) + ", portable kernels");
    bizcard::ForcePortableKernels(false);
  }
}

TEST_F(ApiTriggerCourse, EachHeapRequestRefusedInTurnChangesNothing) {
  // At a frame that runs the locator and the motion measure twice (a card settling, held
  // against the previous frame and the anchor), and at a first frame: refusing request
  // n = 1, 2, ... until the call makes no more requests than were let through. A refused
  // call answers NO_MEMORY with no state, gives every block back and leaves the buffer as it
  // was; the first call not refused is the plain call.
  const Sequence s = Named("nudged");
  const std::vector<Grey> greys = bizcard_trigger_test::PaintSequence(s);
  const std::vector<bizcard_frame> frames = PackedFrames(greys);
  const std::vector<Fed> plain = bizcard_trigger_test::FeedSequence(s, frames);
  bizcard_trigger_options o;
  bizcard_trigger_options_init(&o);
  o.settle_ms = s.settleMs;
  for (size_t at : {size_t{0}, size_t{2}}) {
    constexpr long kMostRequests = 1000;
    long refusals = 0;
    for (long nth = 1; nth <= kMostRequests; ++nth) {
      SCOPED_TRACE("frame " + std::to_string(at) + ", refusing request " + std::to_string(nth));
      Trigger t(bizcard_trigger_work_size(kWidth, kHeight));
      const std::vector<bizcard_frame> head(frames.begin(),
                                            frames.begin() + static_cast<ptrdiff_t>(at));
      bizcard_trigger_test::FeedSequence(&t, s, head);
      Fed f{};
      bizcard_trigger_result_init(&f.result);
      bizcard::HeapResetStats();
      bizcard::HeapRefuseNth(nth);
      f.status = bizcard_trigger_feed(&t.record(), &frames[at],
                                      static_cast<int64_t>(at) * s.frameMs, &o, &f.result);
      bizcard::HeapRefuseNth(0);
      const bizcard::HeapStats stats = bizcard::HeapGetStats();
      EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks);
      EXPECT_EQ(stats.liveBytes, 0u);
      if (stats.refusedBlocks == 0) {
        bizcard_trigger_test::ExpectSameRuns({f}, {plain[at]}, "no request refused");
        break;
      }
      ++refusals;
      EXPECT_EQ(f.status, BIZCARD_NO_MEMORY);
      EXPECT_EQ(f.result.status, BIZCARD_NO_MEMORY);
      EXPECT_EQ(f.result.state, BIZCARD_TRIGGER_NONE);
      EXPECT_EQ(f.result.fired, 0);
      // Nothing of the refused frame was kept: fed again at its time, it gets the plain run's
      // answer.
      Fed again{};
      bizcard_trigger_result_init(&again.result);
      again.status = bizcard_trigger_feed(&t.record(), &frames[at],
                                          static_cast<int64_t>(at) * s.frameMs, &o, &again.result);
      bizcard_trigger_test::ExpectSameRuns({again}, {plain[at]}, "fed again after the refusal");
    }
    EXPECT_GE(refusals, 1) << "frame " << at << " took no working memory";
  }
}

TEST_F(ApiTriggerCourse, ALargerFrameGivesTheSameStates) {
  // The locator and the motion measure work on another scale there; the trigger's rules
  // and their tolerances do not change with it.
  const Sequence s = Named("nudged", 640, 480);
  const std::vector<Grey> greys = bizcard_trigger_test::PaintSequence(s);
  bizcard_trigger_test::ExpectStates(s, bizcard_trigger_test::FeedSequence(s, PackedFrames(greys)));
}

}  // namespace
