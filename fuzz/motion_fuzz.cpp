// motion_fuzz.cpp -- bizcard_motion on random records, frame pairs (sizes, strides, steps, a
// size of their own), options, areas, region arrays and refused heap requests.
//
// Every frame the call may read lies in a heap block of exactly the bytes its descriptor
// spans, the bytes between its pixels filled with noise (fuzz_frames.h); the record and the
// region array lie in blocks of exactly their size, the array's entries past the capacity
// guarded. The expected status comes from the header's checks, in its order: the record, the
// options, a null frame, the layouts, the sizes' mismatch, the locator's sizes, the area. A
// refusal must leave every figure 0, the array untouched, no block obtained and no file. Where
// the measure runs, its record must keep the header's promises (regions inside the area on the
// places' lattice, at most BIZCARD_MAX_MOTION_REGIONS, moved exactly when a region is kept,
// steady exactly when nothing moved within the drift tolerance), everything it reports must
// equal a second call on the same pixels packed with the other build of the kernels, and the
// frames swapped must give the same places moved and the shift negated. The pairs are mostly
// drawn scenes (cards on a desk) taken twice with one change: fresh noise, brightness, a shake,
// a card moved or added, or another picture altogether.
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "bizcard_analysis.h"
#include "fuzz_frames.h"
#include "fuzz_support.h"
#include "test_hooks.h"

namespace {

using bizcard_fuzz::DrawnFrame;
using bizcard_fuzz::ExactBuffer;

// Frames that would be read are not made larger than this; such runs are skipped.
constexpr size_t kMaxFrameBytes = size_t{4} << 20;
// Room drawn for regions: past BIZCARD_MAX_MOTION_REGIONS too, which the measure never fills.
constexpr size_t kMostCapacity = BIZCARD_MAX_MOTION_REGIONS + 4;
// Guard entries after the capacity, which no call may write.
constexpr size_t kGuardRegions = 2;
constexpr uint8_t kGuard = 0xa5;

const char* const kMotionNames[] = {"motion_difference.bmp", "motion_moved.bmp"};

struct Options {
  bool given = false;    // a record is passed at all
  bool accepted = true;  // the header takes it
  bool dumping = false;  // into "out"
  bool area = false;     // an area of its own is drawn once the frame's size is known
  size_t size = sizeof(bizcard_motion_options);
  bizcard_motion_options values{};
};

// One field out of its bounds, each way the header names (NaN fails every comparison).
void SpoilOptions(int pick, bizcard_motion_options* o) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  switch (pick) {
    case 0:
      o->noise_factor = 0.0;
      break;
    case 1:
      o->noise_factor = nan;
      break;
    case 2:
      o->min_region_share = -std::numeric_limits<double>::denorm_min();
      break;
    case 3:
      o->min_region_share = std::nextafter(1.0, 2.0);
      break;
    case 4:
      o->min_region_share = nan;
      break;
    case 5:
      o->drift_tolerance = -std::numeric_limits<double>::denorm_min();
      break;
    default:
      o->drift_tolerance = nan;
      break;
  }
}
constexpr int kSpoilings = 7;

Options DrawOptions(FuzzedDataProvider& data) {
  Options o;
  bizcard_motion_options_init(&o.values);
  const int kind = data.ConsumeIntegralInRange<int>(0, 15);
  o.given = kind >= 4;
  if (kind == 4) {
    const size_t sizes[] = {sizeof(size_t), sizeof(bizcard_motion_options) - 1,
                            sizeof(bizcard_motion_options) + 8, sizeof(bizcard_options)};
    o.size = sizes[data.ConsumeIntegralInRange<size_t>(0, std::size(sizes) - 1)];
    o.accepted = false;
  } else if (kind == 5) {
    o.values.dump_directory = "";
    o.accepted = false;
  } else if (kind == 6) {
    SpoilOptions(data.ConsumeIntegralInRange<int>(0, kSpoilings - 1), &o.values);
    o.accepted = false;
  } else if (kind >= 7 && kind <= 9) {
    // Any values the header takes: factors from a thousandth to twenty, shares to the whole.
    o.values.noise_factor = data.ConsumeIntegralInRange<int>(1, 20000) / 1000.0;
    o.values.min_region_share = data.ConsumeIntegralInRange<int>(0, 1000000) / 1e6;
    o.values.drift_tolerance = data.ConsumeIntegralInRange<int>(0, 200) / 10.0;
    o.dumping = data.ConsumeBool();
  } else if (kind >= 10 && kind <= 12) {
    o.area = true;
    o.dumping = data.ConsumeBool();
  } else if (kind >= 13) {
    o.dumping = true;
  }
  if (o.dumping) {
    o.values.dump_directory = "out";
  }
  return o;
}

// Sizes at and past the caps.
constexpr bizcard_fuzz::Sides kCaps[] = {{BIZCARD_LOCATE_MAX_WIDTH, 64},
                                         {BIZCARD_LOCATE_MAX_WIDTH + 1, 64},
                                         {64, BIZCARD_LOCATE_MAX_HEIGHT + 1},
                                         {16384, 16385},
                                         {INT_MAX, 64},
                                         {64, INT_MAX}};

// An area: the whole frame as zeros, one inside it, one reaching out, or one too small.
void DrawArea(FuzzedDataProvider& data, int32_t width, int32_t height, bizcard_rect* a) {
  const int kind = data.ConsumeIntegralInRange<int>(0, 7);
  if (kind == 0) {
    *a = bizcard_rect{0, 0, 0, 0};
  } else if (kind == 1) {
    a->left = data.ConsumeIntegral<int32_t>();
    a->top = data.ConsumeIntegral<int32_t>();
    a->right = data.ConsumeIntegral<int32_t>();
    a->bottom = data.ConsumeIntegral<int32_t>();
  } else {
    // Inside mostly, now and then a few pixels past an edge or short of 64; the bounds are
    // held within 32 bits for the largest sizes.
    const int32_t W = std::clamp(width, 1, INT32_MAX - 2);
    const int32_t H = std::clamp(height, 1, INT32_MAX - 2);
    a->left = data.ConsumeIntegralInRange<int32_t>(-2, W);
    a->top = data.ConsumeIntegralInRange<int32_t>(-2, H);
    a->right = data.ConsumeIntegralInRange<int32_t>(a->left, W + 2);
    a->bottom = data.ConsumeIntegralInRange<int32_t>(a->top, H + 2);
  }
}

// What the header says the call answers before it reads a pixel.
bizcard_status Refusal(bool recordAccepted, const Options& options, const DrawnFrame& current,
                       const DrawnFrame& previous) {
  if (!recordAccepted || !options.accepted) {
    return BIZCARD_BAD_RECORD;
  }
  for (const DrawnFrame* f : {&current, &previous}) {
    if (f->null || f->nullPixels) {
      return BIZCARD_NULL_FRAME;
    }
  }
  for (const DrawnFrame* f : {&current, &previous}) {
    if (!bizcard_fuzz::LayoutAccepted(f->frame)) {
      return BIZCARD_BAD_LAYOUT;
    }
  }
  if (current.frame.width != previous.frame.width ||
      current.frame.height != previous.frame.height) {
    return BIZCARD_SIZE_MISMATCH;
  }
  const bizcard_status size = bizcard_fuzz::SizeRefusal(current.frame);
  if (size != BIZCARD_JUDGED) {
    return size;
  }
  if (options.given &&
      !bizcard_fuzz::AreaAccepted(options.values.area, current.frame.width, current.frame.height)) {
    return BIZCARD_BAD_AREA;
  }
  return BIZCARD_JUDGED;
}

// A card: a light or dark rectangle of a card's proportion, turned any way.
struct DrawnCard {
  uint8_t level;
  double cx;
  double cy;
  double longSide;
  double turn;  // radians
};

DrawnCard DrawCard(FuzzedDataProvider& data, int32_t width, int32_t height) {
  DrawnCard c{};
  c.level = data.ConsumeIntegral<uint8_t>();
  c.cx = data.ConsumeIntegralInRange<int32_t>(-width / 4, width + width / 4) + 0.37;
  c.cy = data.ConsumeIntegralInRange<int32_t>(-height / 4, height + height / 4) + 0.61;
  c.longSide = data.ConsumeIntegralInRange<int32_t>(8, std::max(width, height));
  c.turn = data.ConsumeIntegralInRange<int>(0, 359) * std::numbers::pi / 180.0;
  return c;
}

// The scene's pixels before noise: a desk with a slow fall of light, the cards over it,
// the whole shifted by (dx, dy) pixels and taken with a gain and an offset.
struct Take {
  double dx = 0;
  double dy = 0;
  double gain = 1;
  double offset = 0;
  uint32_t noiseSeed = 1;
};

void Paint(uint8_t desk, int noise, const std::vector<DrawnCard>& cards, const Take& take,
           int32_t width, int32_t height, uint8_t* frame) {
  const auto W = static_cast<size_t>(width);
  const auto H = static_cast<size_t>(height);
  uint32_t state = take.noiseSeed | 1u;
  for (size_t r = 0; r < H; ++r) {
    for (size_t c = 0; c < W; ++c) {
      const double x = static_cast<double>(c) + 0.5 - take.dx;
      const double y = static_cast<double>(r) + 0.5 - take.dy;
      double value = desk + 12.0 * x / width - 8.0 * y / height;
      for (const DrawnCard& card : cards) {
        const double u = (x - card.cx) * std::cos(card.turn) + (y - card.cy) * std::sin(card.turn);
        const double v = (y - card.cy) * std::cos(card.turn) - (x - card.cx) * std::sin(card.turn);
        if (std::fabs(u) <= card.longSide / 2 && std::fabs(v) <= card.longSide / 2 / 1.585) {
          value = card.level;
        }
      }
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int jitter = noise > 0 ? static_cast<int>(state % (2 * noise + 1)) - noise : 0;
      const double taken = take.gain * value + take.offset + jitter;
      frame[r * W + c] = static_cast<uint8_t>(std::clamp(std::lround(taken), 0L, 255L));
    }
  }
}

// The pair's pixels: a scene and the same scene once more with one change, or two pictures of
// fuzz_support's patterns.
void DrawPair(FuzzedDataProvider& data, int32_t width, int32_t height, uint8_t* previous,
              uint8_t* current) {
  if (data.ConsumeIntegralInRange<int>(0, 7) == 0) {
    bizcard_fuzz::DrawFrameContent(data, previous, width, height);
    bizcard_fuzz::DrawFrameContent(data, current, width, height);
    return;
  }
  const uint8_t desk = data.ConsumeIntegral<uint8_t>();
  const int noise = data.ConsumeIntegralInRange<int>(0, 12);
  std::vector<DrawnCard> cards;
  const int count = data.ConsumeIntegralInRange<int>(0, 3);
  cards.reserve(static_cast<size_t>(count) + 1);
  for (int k = 0; k < count; ++k) {
    cards.push_back(DrawCard(data, width, height));
  }
  Take before;
  Take after;
  after.noiseSeed = 2;
  std::vector<DrawnCard> later = cards;
  switch (data.ConsumeIntegralInRange<int>(0, 4)) {
    case 1:  // brightness and contrast
      after.offset = data.ConsumeIntegralInRange<int>(-40, 40);
      after.gain = data.ConsumeIntegralInRange<int>(700, 1400) / 1000.0;
      break;
    case 2:  // a shake of up to a pixel each way
      after.dx = data.ConsumeIntegralInRange<int>(-2, 2) / 2.0;
      after.dy = data.ConsumeIntegralInRange<int>(-2, 2) / 2.0;
      break;
    case 3:  // a card moved and turned
      if (!later.empty()) {
        later[0].cx += data.ConsumeIntegralInRange<int>(-20, 20);
        later[0].cy += data.ConsumeIntegralInRange<int>(-20, 20);
        later[0].turn += data.ConsumeIntegralInRange<int>(-10, 10) * std::numbers::pi / 180.0;
      }
      break;
    case 4:  // a card added
      later.push_back(DrawCard(data, width, height));
      break;
    default:  // fresh noise only
      break;
  }
  Paint(desk, noise, cards, before, width, height, previous);
  Paint(desk, noise, later, after, width, height, current);
}

// The area the call examined, in frame pixels.
bizcard_rect Examined(const Options& options, const bizcard_frame& frame) {
  const bizcard_rect a = options.values.area;
  if (!options.given || (a.left == 0 && a.top == 0 && a.right == 0 && a.bottom == 0)) {
    return bizcard_rect{0, 0, frame.width, frame.height};
  }
  return a;
}

// The record and the array after a call the measure ran in: its own promises.
void CheckJudged(const bizcard_motion_result& r, const ExactBuffer& array, size_t capacity,
                 bool nullRegions, const Options& options, const bizcard_frame& frame) {
  const size_t count = r.region_count;
  FUZZ_CHECK(count <= BIZCARD_MAX_MOTION_REGIONS);
  FUZZ_CHECK(r.moved == (count > 0 ? 1 : 0));
  const size_t written = nullRegions ? 0 : std::min(count, capacity);
  FUZZ_CHECK(r.regions_written == written);
  const uint8_t* bytes = array.bytes.get();
  FUZZ_CHECK(std::all_of(bytes + written * sizeof(bizcard_rect), bytes + array.size,
                         [](uint8_t b) { return b == kGuard; }));
  FUZZ_CHECK(r.scale == 4 || r.scale == 8 || r.scale == 16);
  FUZZ_CHECK(r.moved_share >= 0.0 && r.moved_share <= 1.0);
  FUZZ_CHECK((r.moved_share > 0.0) == (count > 0));
  FUZZ_CHECK(std::isfinite(r.brightness_shift) && std::fabs(r.brightness_shift) <= 1020.0);
  FUZZ_CHECK(r.gain >= 0.25 - 1e-12 && r.gain <= 4.0 + 1e-12);
  FUZZ_CHECK(std::isfinite(r.noise) && r.noise >= 0.0);
  const double drift =
      options.given ? options.values.drift_tolerance : BIZCARD_MOTION_DRIFT_TOLERANCE;
  FUZZ_CHECK(r.steady == (r.moved == 0 && std::fabs(r.brightness_shift) <= drift ? 1 : 0));
  // Regions lie in the area, on the lattice of places from its corner, and hold the places
  // counted in the share.
  const bizcard_rect area = Examined(options, frame);
  const auto* regions = reinterpret_cast<const bizcard_rect*>(bytes);
  const int64_t s = r.scale;
  const int64_t places =
      int64_t{(area.right - area.left) / r.scale} * ((area.bottom - area.top) / r.scale);
  int64_t covered = 0;
  for (size_t i = 0; i < written; ++i) {
    const bizcard_rect& g = regions[i];
    FUZZ_CHECK(g.left >= area.left && g.top >= area.top);
    FUZZ_CHECK(g.right <= area.right && g.bottom <= area.bottom);
    FUZZ_CHECK(g.left < g.right && g.top < g.bottom);
    FUZZ_CHECK((g.left - area.left) % s == 0 && (g.right - area.left) % s == 0);
    FUZZ_CHECK((g.top - area.top) % s == 0 && (g.bottom - area.top) % s == 0);
    covered += (g.right - g.left) / s * ((g.bottom - g.top) / s);
  }
  if (written == count) {
    FUZZ_CHECK(r.moved_share * static_cast<double>(places) <= static_cast<double>(covered) + 1e-6);
  }
}

// The same call on the pixels packed, with the other kernels, no guard and the same refusal:
// its record and regions. `swapped` passes the frames the other way round.
struct Plain {
  bizcard_status status;
  bizcard_motion_result result;
  std::vector<bizcard_rect> regions;
};

Plain MotionPacked(const DrawnFrame& current, const DrawnFrame& previous, const Options& options,
                   size_t capacity, bool nullRegions, bool portable, long refuse,
                   const char* dumpDirectory, bool swapped) {
  Plain p{};
  p.regions.resize(capacity);
  bizcard_motion_result_init(&p.result);
  p.result.regions = nullRegions ? nullptr : p.regions.data();
  p.result.region_capacity = capacity;
  bizcard_motion_options o = options.values;
  o.dump_directory = dumpDirectory;
  const int32_t W = current.frame.width;
  const int32_t H = current.frame.height;
  const bizcard_frame c = bizcard_packed_frame(current.packed.data(), W, H);
  const bizcard_frame q = bizcard_packed_frame(previous.packed.data(), W, H);
  p.status = bizcard_fuzz::Steered(!portable, refuse, [&] {
    return bizcard_motion(swapped ? &q : &c, swapped ? &c : &q, options.given ? &o : nullptr,
                          &p.result);
  });
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length) {
  FuzzedDataProvider data(bytes, length);

  // The result record: NULL, of another size, or right; filled with one byte throughout.
  const int recordKind = data.ConsumeIntegralInRange<int>(0, 15);
  size_t structSize = sizeof(bizcard_motion_result);
  if (recordKind == 1) {
    const size_t sizes[] = {sizeof(size_t), sizeof(bizcard_motion_result) - 1,
                            sizeof(bizcard_motion_result) + 8, sizeof(bizcard_locate_result)};
    structSize = sizes[data.ConsumeIntegralInRange<size_t>(0, std::size(sizes) - 1)];
  }
  const bool recordAccepted = recordKind != 0 && structSize == sizeof(bizcard_motion_result);
  const uint8_t scribble = data.ConsumeIntegral<uint8_t>();

  // The region array: NULL with any capacity, empty, or of a few entries.
  const int regionKind = data.ConsumeIntegralInRange<int>(0, 7);
  const bool nullRegions = regionKind == 0;
  const size_t capacity = regionKind == 0   ? data.ConsumeIntegralInRange<size_t>(0, 1000)
                          : regionKind == 1 ? 0
                                            : data.ConsumeIntegralInRange<size_t>(1, kMostCapacity);

  Options options = DrawOptions(data);
  const long refuse =
      data.ConsumeIntegralInRange<int>(0, 7) == 0 ? data.ConsumeIntegralInRange<long>(1, 4) : 0;
  const bool portable = data.ConsumeBool();

  DrawnFrame current;
  DrawnFrame previous;
  bizcard_fuzz::DrawSize(data, kCaps, &current.frame);
  previous.frame.width = current.frame.width;
  previous.frame.height = current.frame.height;
  if (data.ConsumeIntegralInRange<int>(0, 15) == 0) {
    // Sizes at the ends of the range stay in it.
    auto beside = [&data](int32_t side) {
      const int64_t other = int64_t{side} + data.ConsumeIntegralInRange<int32_t>(-2, 2);
      return static_cast<int32_t>(std::clamp<int64_t>(other, INT32_MIN, INT32_MAX));
    };
    previous.frame.width = beside(previous.frame.width);
    previous.frame.height = beside(previous.frame.height);
  }
  for (DrawnFrame* f : {&current, &previous}) {
    bizcard_fuzz::DrawNull(data, f);
    bizcard_fuzz::DrawLayout(data, f);
  }
  if (options.area) {
    DrawArea(data, current.frame.width, current.frame.height, &options.values.area);
  }
  const bizcard_status refusal = Refusal(recordAccepted, options, current, previous);
  const bool runs = refusal == BIZCARD_JUDGED;

  // Frames that are read get their pixels; the others point at one byte nobody may read.
  ExactBuffer oneByte(1);
  if (!runs) {
    for (DrawnFrame* f : {&current, &previous}) {
      f->frame.pixels = f->nullPixels ? nullptr : oneByte.bytes.get();
    }
  } else {
    if (bizcard_fuzz::Extent(current.frame, kMaxFrameBytes) == 0 ||
        bizcard_fuzz::Extent(previous.frame, kMaxFrameBytes) == 0) {
      return -1;  // a frame of more than kMaxFrameBytes: not worth the time
    }
    const auto W = static_cast<size_t>(current.frame.width);
    const auto H = static_cast<size_t>(current.frame.height);
    current.packed.resize(W * H);
    previous.packed.resize(W * H);
    DrawPair(data, current.frame.width, current.frame.height, previous.packed.data(),
             current.packed.data());
    bizcard_fuzz::LayOut(&current, data.ConsumeIntegral<uint8_t>());
    bizcard_fuzz::LayOut(&previous, data.ConsumeIntegral<uint8_t>());
  }

  // The record and the guarded array, each in a block of exactly its size.
  ExactBuffer record = bizcard_fuzz::SizedRecord(structSize, scribble);
  const size_t arrayEntries = nullRegions ? 0 : capacity + kGuardRegions;
  ExactBuffer array(arrayEntries * sizeof(bizcard_rect));
  std::memset(array.bytes.get(), kGuard, array.size);
  auto* regionArray = reinterpret_cast<bizcard_rect*>(array.bytes.get());
  auto* r = reinterpret_cast<bizcard_motion_result*>(record.bytes.get());
  if (recordAccepted) {
    r->regions = nullRegions ? nullptr : regionArray;
    r->region_capacity = capacity;
  }
  const std::vector<uint8_t> recordBefore(record.bytes.get(), record.bytes.get() + record.size);
  const ExactBuffer optionsBlock =
      bizcard_fuzz::SizedRecord(options.size, 0x5a, &options.values, sizeof options.values);

  bizcard_fuzz::InPrivateDirectory here;
  FUZZ_CHECK(mkdir("out", 0700) == 0);
  bizcard::HeapResetStats();
  const bizcard_status status = bizcard_fuzz::Steered(portable, refuse, [&] {
    return bizcard_motion(
        current.null ? nullptr : &current.frame, previous.null ? nullptr : &previous.frame,
        options.given ? reinterpret_cast<const bizcard_motion_options*>(optionsBlock.bytes.get())
                      : nullptr,
        recordKind == 0 ? nullptr : r);
  });
  const bizcard::HeapStats stats = bizcard::HeapGetStats();
  FUZZ_CHECK(stats.obtainedBlocks == stats.releasedBlocks && stats.liveBytes == 0);
  FUZZ_CHECK(std::strcmp(bizcard_status_text(status), "unknown status") != 0);
  FUZZ_CHECK(bizcard_fuzz::OnlyNamed("out", kMotionNames));

  if (!runs) {
    FUZZ_CHECK(status == refusal);
    FUZZ_CHECK(stats.obtainedBlocks == 0 && stats.refusedBlocks == 0);
    FUZZ_CHECK(bizcard_fuzz::FileCount("out") == 0);
    FUZZ_CHECK(std::all_of(array.bytes.get(), array.bytes.get() + array.size,
                           [](uint8_t b) { return b == kGuard; }));
    if (!recordAccepted) {
      // Not a byte of a record of another size is written.
      FUZZ_CHECK(std::equal(recordBefore.begin(), recordBefore.end(), record.bytes.get()));
      return 0;
    }
    FUZZ_CHECK(r->struct_size == sizeof *r && r->status == status);
    FUZZ_CHECK(r->regions == (nullRegions ? nullptr : regionArray) &&
               r->region_capacity == capacity);
    FUZZ_CHECK(r->moved == 0 && r->steady == 0 && r->moved_share == 0.0);
    FUZZ_CHECK(r->region_count == 0 && r->regions_written == 0);
    FUZZ_CHECK(r->brightness_shift == 0.0 && r->gain == 0.0 && r->noise == 0.0 && r->scale == 0);
    FUZZ_CHECK(r->dumps_written == 0 && r->dumps_failed == 0);
    FUZZ_CHECK(r->dump_failure == BIZCARD_DUMP_OK);
    return 0;
  }

  // The measure ran: a refused block costs the motion, not the figures reached before it.
  const bool refused = stats.refusedBlocks > 0;
  FUZZ_CHECK(status == (refused ? BIZCARD_NO_MEMORY : BIZCARD_JUDGED) && r->status == status);
  FUZZ_CHECK(r->struct_size == sizeof *r);
  FUZZ_CHECK(r->regions == (nullRegions ? nullptr : regionArray) && r->region_capacity == capacity);
  FUZZ_CHECK(r->dumps_failed == 0 && r->dump_failure == BIZCARD_DUMP_OK);
  FUZZ_CHECK(static_cast<size_t>(r->dumps_written) == bizcard_fuzz::FileCount("out"));
  if (refused) {
    FUZZ_CHECK(r->moved == 0 && r->steady == 0 && r->region_count == 0 && r->regions_written == 0);
    FUZZ_CHECK(std::all_of(array.bytes.get(), array.bytes.get() + array.size,
                           [](uint8_t b) { return b == kGuard; }));
  } else {
    CheckJudged(*r, array, capacity, nullRegions, options, current.frame);
    FUZZ_CHECK(r->dumps_written == (options.dumping ? 2 : 0));
  }

  // The same pixels packed, with the other kernels and the same request refused: the same
  // record, the same regions and the same bitmaps.
  FUZZ_CHECK(mkdir("packed", 0700) == 0);
  const size_t room = nullRegions ? 0 : capacity;
  const Plain p = MotionPacked(current, previous, options, room, nullRegions, portable, refuse,
                               options.dumping ? "packed" : nullptr, false);
  FUZZ_CHECK(p.status == status);
  FUZZ_CHECK(p.result.moved == r->moved && p.result.steady == r->steady);
  FUZZ_CHECK(std::bit_cast<uint64_t>(p.result.moved_share) ==
             std::bit_cast<uint64_t>(r->moved_share));
  FUZZ_CHECK(p.result.region_count == r->region_count);
  FUZZ_CHECK(p.result.regions_written == r->regions_written);
  FUZZ_CHECK(std::bit_cast<uint64_t>(p.result.brightness_shift) ==
             std::bit_cast<uint64_t>(r->brightness_shift));
  FUZZ_CHECK(std::bit_cast<uint64_t>(p.result.gain) == std::bit_cast<uint64_t>(r->gain));
  FUZZ_CHECK(std::bit_cast<uint64_t>(p.result.noise) == std::bit_cast<uint64_t>(r->noise));
  FUZZ_CHECK(p.result.scale == r->scale && p.result.dumps_written == r->dumps_written);
  const auto* packedRegions = reinterpret_cast<const uint8_t*>(p.regions.data());
  FUZZ_CHECK(std::equal(packedRegions, packedRegions + r->regions_written * sizeof(bizcard_rect),
                        array.bytes.get()));
  FUZZ_CHECK(bizcard_fuzz::SameFiles("out", "packed"));

  // The frames swapped: the same places moved, the brightness the other way.
  if (!refused) {
    const Plain s =
        MotionPacked(current, previous, options, room, nullRegions, portable, 0, nullptr, true);
    FUZZ_CHECK(s.status == BIZCARD_JUDGED);
    FUZZ_CHECK(s.result.moved == r->moved && s.result.steady == r->steady);
    FUZZ_CHECK(std::bit_cast<uint64_t>(s.result.moved_share) ==
               std::bit_cast<uint64_t>(r->moved_share));
    FUZZ_CHECK(s.result.region_count == r->region_count);
    FUZZ_CHECK(s.result.brightness_shift == -r->brightness_shift);
    FUZZ_CHECK(std::bit_cast<uint64_t>(s.result.noise) == std::bit_cast<uint64_t>(r->noise));
    const auto* swappedRegions = reinterpret_cast<const uint8_t*>(s.regions.data());
    FUZZ_CHECK(std::equal(swappedRegions,
                          swappedRegions + r->regions_written * sizeof(bizcard_rect),
                          array.bytes.get()));
  }
  return 0;
}
