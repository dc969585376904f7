// trigger_fuzz.cpp -- a capture trigger fed a few frames of random small sizes, layouts,
// contents and times, on work buffers of random sizes, with records, options and headers
// spoiled and heap requests refused.
//
// The buffer and every frame the call may read lie in heap blocks of exactly their bytes
// (fuzz_frames.h), so a read past either is caught by the sanitizer. The harness keeps its
// own account of what the trigger has seen and expects each refusal from the header's checks,
// in its order: the trigger record and its buffer, the options, a null frame, the layout, the
// locator's sizes, the motion measure's area, the buffer against the frame, the time. A
// refusal must leave the record zeroed under its status, the buffer's bytes as they were and
// no heap block taken; a refused heap request, the same bytes as the shadow's below, refused
// alike. A judged frame must keep the header's promises (a card exactly in
// settling, ready and holding; a first frame empty or settling; ready never twice running;
// fired counting the readies). A second trigger fed the same frames packed, with the other
// kernels and the same request refused, must give the same records and the same buffer bytes:
// neither the layout nor the kernels decide anything. Nothing may be written into "out",
// which the analyses' option records name.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "bizcard_analysis.h"
#include "fuzz_frames.h"
#include "fuzz_support.h"
#include "test_hooks.h"

namespace {

using bizcard_fuzz::DrawnFrame;
using bizcard_fuzz::ExactBuffer;

constexpr int32_t kMostSide = 192;  // frames and buffers stay small: every frame is analysed
constexpr int kMostFrames = 8;

// Turns a card may take, as cosine and sine (no libm in the harness's drawing either).
constexpr double kTurns[][2] = {{1.0, 0.0},
                                {0.9659258, 0.2588190},
                                {0.8660254, 0.5},
                                {0.7071068, 0.7071068},
                                {0.9848078, -0.1736482}};

// What the camera sees: the scene drifts from frame to frame by the fuzzer's choices, so that
// runs of steady frames, and with them settling and ready, come about as often as motion.
struct Scene {
  uint8_t desk = 60;
  uint8_t card = 210;
  bool hasCard = true;
  double cx = 0.5;  // the card's centre, as shares of the frame's sides
  double cy = 0.5;
  double longSide = 0.5;  // of the width
  int turn = 1;
  bool hasHand = false;
  double hx = 0.2;
  double hy = 0.8;
  int light = 0;
  uint32_t noiseSeed = 1;
};

void Evolve(FuzzedDataProvider& data, Scene* s) {
  switch (data.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
      s->hasCard = !s->hasCard;
      break;
    case 1:  // nudged by a few pixels' worth
      s->cx += data.ConsumeIntegralInRange<int>(-8, 8) / 400.0;
      s->cy += data.ConsumeIntegralInRange<int>(-8, 8) / 400.0;
      break;
    case 2:
      s->turn = data.ConsumeIntegralInRange<int>(0, static_cast<int>(std::size(kTurns)) - 1);
      break;
    case 3:
      s->hasHand = !s->hasHand;
      break;
    case 4:
      s->hx = data.ConsumeIntegralInRange<int>(0, 100) / 100.0;
      s->hy = data.ConsumeIntegralInRange<int>(0, 100) / 100.0;
      break;
    case 5:
      s->light = data.ConsumeIntegralInRange<int>(-40, 40);
      break;
    case 6:
      s->light += data.ConsumeIntegralInRange<int>(-2, 2);
      break;
    case 7:
      s->desk = data.ConsumeIntegral<uint8_t>();
      s->card = data.ConsumeIntegral<uint8_t>();
      s->longSide = data.ConsumeIntegralInRange<int>(10, 90) / 100.0;
      break;
    default:  // the same scene; only the sensor's noise changes
      break;
  }
  ++s->noiseSeed;
}

void Paint(const Scene& s, int32_t width, int32_t height, uint8_t* pixels) {
  const auto W = static_cast<size_t>(width);
  const auto H = static_cast<size_t>(height);
  const double halfLong = s.longSide * width / 2;
  const double halfShort = halfLong * 54.0 / 85.6;
  const double c = kTurns[s.turn][0];
  const double n = kTurns[s.turn][1];
  const double hr = 0.15 * width;
  uint32_t state = s.noiseSeed * 2654435761u + 1;
  for (size_t y = 0; y < H; ++y) {
    const double py = static_cast<double>(y) + 0.5;
    for (size_t x = 0; x < W; ++x) {
      const double px = static_cast<double>(x) + 0.5;
      int level = s.desk;
      const double dx = px - s.cx * width;
      const double dy = py - s.cy * height;
      const double u = dx * c + dy * n;
      const double v = dy * c - dx * n;
      if (s.hasCard && u > -halfLong && u < halfLong && v > -halfShort && v < halfShort) {
        level = s.card;
      }
      const double hx = px - s.hx * width;
      const double hy = py - s.hy * height;
      if (s.hasHand && hx * hx + hy * hy < hr * hr) {
        level = 20;
      }
      state = state * 1664525u + 1013904223u;
      level += s.light + static_cast<int>(state >> 29) - 3;
      pixels[y * W + x] = static_cast<uint8_t>(std::clamp(level, 0, 255));
    }
  }
}

struct Options {
  bool given = false;
  bool accepted = true;
  bizcard_trigger_options trigger{};
  bizcard_locate_options locate{};
  bizcard_motion_options motion{};
  bool areaGiven = false;
};

Options DrawOptions(FuzzedDataProvider& data) {
  Options o;
  bizcard_trigger_options_init(&o.trigger);
  bizcard_locate_options_init(&o.locate);
  bizcard_motion_options_init(&o.motion);
  const int kind = data.ConsumeIntegralInRange<int>(0, 15);
  o.given = kind >= 2;
  o.trigger.settle_ms = data.ConsumeIntegralInRange<int>(0, 400);
  if (kind >= 8) {
    o.trigger.locate = &o.locate;
    o.trigger.motion = &o.motion;
    // Dump directories the trigger must ignore.
    o.locate.dump_directory = data.ConsumeBool() ? "out" : nullptr;
    o.motion.dump_directory = data.ConsumeBool() ? "out" : nullptr;
  }
  switch (kind) {
    case 3:
      o.trigger.struct_size = data.ConsumeBool() ? 0 : sizeof o.trigger + 8;
      o.accepted = false;
      break;
    case 4:
      o.trigger.settle_ms = data.ConsumeIntegralInRange<int>(std::numeric_limits<int>::min(), -1);
      o.accepted = false;
      break;
    case 8:
      o.locate.min_score = data.ConsumeBool() ? std::numeric_limits<double>::quiet_NaN() : 1.5;
      o.accepted = false;
      break;
    case 9:
      o.motion.noise_factor = data.ConsumeBool() ? 0.0 : std::numeric_limits<double>::quiet_NaN();
      o.accepted = false;
      break;
    case 10:
      (data.ConsumeBool() ? o.locate.dump_directory : o.motion.dump_directory) = "";
      o.accepted = false;
      break;
    case 11:  // an area of interest, inside some frames and outside others
      o.motion.area = bizcard_rect{data.ConsumeIntegralInRange<int>(-2, 40),
                                   data.ConsumeIntegralInRange<int>(-2, 40),
                                   data.ConsumeIntegralInRange<int>(60, kMostSide + 2),
                                   data.ConsumeIntegralInRange<int>(60, kMostSide + 2)};
      o.areaGiven = true;
      break;
    default:
      break;
  }
  return o;
}

bool AreaFits(const Options& o, int32_t width, int32_t height) {
  if (!o.given || !o.areaGiven) {
    return true;
  }
  return bizcard_fuzz::AreaAccepted(o.motion.area, width, height);
}

// What the harness knows of a trigger from what it was fed.
struct Account {
  bool seen = false;
  int64_t lastTime = 0;
  int32_t width = 0;
  int32_t height = 0;
  int fired = 0;
  int lastState = BIZCARD_TRIGGER_NONE;
};

bizcard_status Refusal(bool triggerIntact, const Options& o, const DrawnFrame& f, size_t bytes,
                       const Account& a, int64_t time) {
  if (!triggerIntact || !o.accepted) {
    return BIZCARD_BAD_RECORD;
  }
  if (f.null || f.nullPixels) {
    return BIZCARD_NULL_FRAME;
  }
  if (!bizcard_fuzz::LayoutAccepted(f.frame)) {
    return BIZCARD_BAD_LAYOUT;
  }
  const bizcard_status size = bizcard_fuzz::SizeRefusal(f.frame);
  if (size != BIZCARD_JUDGED) {
    return size;
  }
  if (!AreaFits(o, f.frame.width, f.frame.height)) {
    return BIZCARD_BAD_AREA;
  }
  if (bytes < bizcard_trigger_work_size(f.frame.width, f.frame.height)) {
    return BIZCARD_BUFFER_TOO_SMALL;
  }
  if (a.seen && time <= a.lastTime) {
    return BIZCARD_TIME_NOT_FORWARD;
  }
  return BIZCARD_JUDGED;
}

bool Carries(int state) {
  return state == BIZCARD_TRIGGER_SETTLING || state == BIZCARD_TRIGGER_READY ||
         state == BIZCARD_TRIGGER_HOLDING;
}

// The header's promises for a judged frame, against the account before it.
void CheckJudged(const bizcard_trigger_result& r, const Account& a, const DrawnFrame& f,
                 const Options& o, int64_t time) {
  FUZZ_CHECK(r.state >= BIZCARD_TRIGGER_EMPTY && r.state <= BIZCARD_TRIGGER_LEFT);
  FUZZ_CHECK(r.has_card == (Carries(r.state) ? 1 : 0));
  const bool restarted = a.seen && (a.width != f.frame.width || a.height != f.frame.height);
  FUZZ_CHECK(r.restarted == (restarted ? 1 : 0));
  if (!a.seen || restarted) {
    FUZZ_CHECK(r.state == BIZCARD_TRIGGER_EMPTY || r.state == BIZCARD_TRIGGER_SETTLING);
    FUZZ_CHECK(r.steady_ms == 0 && r.moved_share == 0.0 && r.brightness_shift == 0.0);
  }
  FUZZ_CHECK(r.card_count <= BIZCARD_MAX_CARDS);
  if (r.state == BIZCARD_TRIGGER_EMPTY) {
    FUZZ_CHECK(r.card_count == 0);
  }
  FUZZ_CHECK(r.steady_ms >= 0);
  if (r.state == BIZCARD_TRIGGER_MOVING) {
    FUZZ_CHECK(r.steady_ms == 0);
  }
  if (r.state == BIZCARD_TRIGGER_LEFT) {  // the run goes on from the frame before at most
    FUZZ_CHECK(static_cast<uint64_t>(r.steady_ms) <=
               static_cast<uint64_t>(time) - static_cast<uint64_t>(a.lastTime));
  }
  const int settle = o.given ? o.trigger.settle_ms : BIZCARD_TRIGGER_SETTLE_MS;
  if (r.state == BIZCARD_TRIGGER_READY) {
    FUZZ_CHECK(r.steady_ms >= settle && a.lastState != BIZCARD_TRIGGER_READY);
    FUZZ_CHECK(r.card_count > 0);
  }
  if (r.state == BIZCARD_TRIGGER_SETTLING) {
    FUZZ_CHECK(r.steady_ms < settle || r.steady_ms == 0);
    FUZZ_CHECK(r.card_count > 0);
  }
  if (r.state == BIZCARD_TRIGGER_HOLDING || r.state == BIZCARD_TRIGGER_LEFT) {
    FUZZ_CHECK(a.fired > 0);
  }
  FUZZ_CHECK(r.fired == a.fired + (r.state == BIZCARD_TRIGGER_READY ? 1 : 0));
}

// Two records byte for byte, padding included: the library fills a whole record, then hands
// it over, so not even a padding byte may differ.
bool SameBytes(const bizcard_trigger_result& a, const bizcard_trigger_result& b) {
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A trigger on a block of exactly `bytes`, started when the block can hold one.
struct Trigger {
  explicit Trigger(size_t bytes, uint8_t scribble) : work(bytes) {
    std::memset(work.bytes.get(), scribble, work.size);
    record.struct_size = sizeof record;
    started = bizcard_trigger_start(&record, work.bytes.get(), bytes) == BIZCARD_JUDGED;
    if (!started) {
      // Never started: the buffer is handed over all the same.
      record.work = work.bytes.get();
      record.work_size = bytes;
    }
  }
  ExactBuffer work;
  bizcard_trigger record{};
  bool started;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length) {
  FuzzedDataProvider data(bytes, length);

  // The buffer: sized for one frame size, or a little less, or anything below.
  const int32_t bufferWidth = data.ConsumeIntegralInRange<int32_t>(64, kMostSide);
  const int32_t bufferHeight = data.ConsumeIntegralInRange<int32_t>(64, kMostSide);
  size_t workBytes = bizcard_trigger_work_size(bufferWidth, bufferHeight);
  switch (data.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
      workBytes = data.ConsumeIntegralInRange<size_t>(0, workBytes);
      break;
    case 1:
      workBytes -= data.ConsumeIntegralInRange<size_t>(1, 64);
      break;
    default:
      break;
  }
  const uint8_t scribble = data.ConsumeIntegral<uint8_t>();
  const bool startable = workBytes >= bizcard_trigger_work_size(64, 64);
  Trigger main(workBytes, scribble);
  Trigger shadow(workBytes, scribble);
  FUZZ_CHECK(main.started == startable && shadow.started == startable);

  const Options options = DrawOptions(data);
  const bizcard_trigger_options* optionsPointer = options.given ? &options.trigger : nullptr;
  const bool portable = data.ConsumeBool();

  bizcard_fuzz::InPrivateDirectory here;
  FUZZ_CHECK(mkdir("out", 0700) == 0);

  Account account;
  Scene scene;
  int64_t time = data.ConsumeIntegral<int64_t>();
  int32_t width = bufferWidth;
  int32_t height = bufferHeight;
  const int frames = data.ConsumeIntegralInRange<int>(1, kMostFrames);
  for (int i = 0; i < frames && data.remaining_bytes() > 0; ++i) {
    // The frame's size: mostly the last one, sometimes another or just past the buffer's.
    switch (data.ConsumeIntegralInRange<int>(0, 15)) {
      case 0:
        width = data.ConsumeIntegralInRange<int32_t>(56, kMostSide);
        height = data.ConsumeIntegralInRange<int32_t>(56, kMostSide);
        break;
      case 1:
        width = bufferWidth + data.ConsumeIntegralInRange<int32_t>(-1, 1);
        height = bufferHeight + data.ConsumeIntegralInRange<int32_t>(-1, 1);
        break;
      default:
        break;
    }
    // The time: mostly later by a frame's worth, sometimes the same or earlier.
    switch (data.ConsumeIntegralInRange<int>(0, 15)) {
      case 0: {
        const int64_t back = data.ConsumeIntegralInRange<int64_t>(0, 100);
        time = time < std::numeric_limits<int64_t>::min() + back
                   ? std::numeric_limits<int64_t>::min()
                   : time - back;
        break;
      }
      case 1:
        time = data.ConsumeIntegral<int64_t>();
        break;
      default:
        time = time > std::numeric_limits<int64_t>::max() - 500
                   ? std::numeric_limits<int64_t>::max()
                   : time + data.ConsumeIntegralInRange<int64_t>(1, 500);
        break;
    }
    Evolve(data, &scene);

    DrawnFrame f;
    f.frame.width = width;
    f.frame.height = height;
    bizcard_fuzz::DrawNull(data, &f);
    bizcard_fuzz::DrawLayout(data, &f);
    // Spoiled this once: the trigger record, a byte of the buffer's header, or its size.
    const int spoil = data.ConsumeIntegralInRange<int>(0, 31);
    const size_t spoiledByte = data.ConsumeIntegralInRange<size_t>(0, 63);
    const long refuse =
        data.ConsumeIntegralInRange<int>(0, 7) == 0 ? data.ConsumeIntegralInRange<long>(1, 8) : 0;
    const bool badRecord = spoil == 0;
    const bool flipped = spoil == 1 && main.started;
    // A buffer told it is smaller than the frames it keeps is damaged.
    const bool shrunk = spoil == 2 && main.started && account.seen;
    const bool intact = main.started && !badRecord && !flipped && !shrunk;
    const bizcard_status refusal = Refusal(intact, options, f, workBytes, account, time);

    ExactBuffer oneByte(1);
    if (refusal == BIZCARD_JUDGED) {
      if (bizcard_fuzz::Extent(f.frame, size_t{4} << 20) == 0) {
        return -1;
      }
      f.packed.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
      Paint(scene, width, height, f.packed.data());
      bizcard_fuzz::LayOut(&f, data.ConsumeIntegral<uint8_t>());
    } else {
      f.frame.pixels = f.nullPixels ? nullptr : oneByte.bytes.get();
    }

    const std::vector<uint8_t> before(main.work.bytes.get(), main.work.bytes.get() + workBytes);
    bizcard_trigger spoiled = main.record;
    if (badRecord) {
      spoiled.struct_size = data.ConsumeBool() ? 0 : sizeof spoiled + 8;
    } else if (flipped) {
      main.work.bytes[spoiledByte] ^= static_cast<uint8_t>(1u << (spoiledByte % 8));
    } else if (shrunk) {
      spoiled.work_size = bizcard_trigger_work_size(account.width, account.height) - 1;
    }

    bizcard_trigger_result r;
    bizcard_trigger_result_init(&r);
    std::memset(&r.status, 0x5a, sizeof r - offsetof(bizcard_trigger_result, status));
    bizcard::HeapResetStats();
    const bizcard_status status = bizcard_fuzz::Steered(portable, refuse, [&] {
      return bizcard_trigger_feed(&spoiled, f.null ? nullptr : &f.frame, time, optionsPointer, &r);
    });
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    FUZZ_CHECK(stats.obtainedBlocks == stats.releasedBlocks && stats.liveBytes == 0);
    FUZZ_CHECK(bizcard_fuzz::FileCount("out") == 0);
    if (flipped) {
      main.work.bytes[spoiledByte] ^= static_cast<uint8_t>(1u << (spoiledByte % 8));
    }

    const bool refused = stats.refusedBlocks > 0;
    if (refusal != BIZCARD_JUDGED || refused) {
      FUZZ_CHECK(status == (refusal != BIZCARD_JUDGED ? refusal : BIZCARD_NO_MEMORY));
      if (refusal != BIZCARD_JUDGED) {
        FUZZ_CHECK(stats.obtainedBlocks == 0 && stats.refusedBlocks == 0);
      }
      bizcard_trigger_result zero;
      bizcard_trigger_result_init(&zero);
      zero.status = status;
      FUZZ_CHECK(SameBytes(r, zero));
      if (refusal != BIZCARD_JUDGED) {
        FUZZ_CHECK(std::equal(before.begin(), before.end(), main.work.bytes.get()));
        continue;
      }
      // Refused for memory: the frame may have been read into the slot no frame kept uses,
      // never anywhere the trigger looks. The shadow, refused alike, holds the same bytes, and
      // both go on as before.
      const bizcard_frame packed = bizcard_packed_frame(f.packed.data(), width, height);
      bizcard_trigger_result p;
      bizcard_trigger_result_init(&p);
      const bizcard_status shadowStatus = bizcard_fuzz::Steered(!portable, refuse, [&] {
        return bizcard_trigger_feed(&shadow.record, &packed, time, optionsPointer, &p);
      });
      FUZZ_CHECK(shadowStatus == BIZCARD_NO_MEMORY && SameBytes(p, r));
      FUZZ_CHECK(std::equal(shadow.work.bytes.get(), shadow.work.bytes.get() + workBytes,
                            main.work.bytes.get()));
      continue;
    }
    FUZZ_CHECK(status == BIZCARD_JUDGED && r.status == BIZCARD_JUDGED);
    CheckJudged(r, account, f, options, time);

    // The same frame packed, on the shadow trigger, with the other kernels: the same record
    // and the same buffer.
    const bizcard_frame packed = bizcard_packed_frame(f.packed.data(), width, height);
    bizcard_trigger_result p;
    bizcard_trigger_result_init(&p);
    const bizcard_status shadowStatus = bizcard_fuzz::Steered(!portable, refuse, [&] {
      return bizcard_trigger_feed(&shadow.record, &packed, time, optionsPointer, &p);
    });
    FUZZ_CHECK(shadowStatus == status);
    FUZZ_CHECK(SameBytes(p, r));
    FUZZ_CHECK(std::equal(shadow.work.bytes.get(), shadow.work.bytes.get() + workBytes,
                          main.work.bytes.get()));

    account.seen = true;
    account.lastTime = time;
    account.width = width;
    account.height = height;
    account.fired = r.fired;
    account.lastState = r.state;
  }
  return 0;
}
