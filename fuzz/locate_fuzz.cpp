// locate_fuzz.cpp -- bizcard_locate on random records, frame sizes, strides, steps, card
// arrays, options and refused heap requests.
//
// Every frame the call may read lies in a heap block of exactly the bytes its descriptor
// spans, the bytes between its pixels filled with noise (fuzz_frames.h); the record and the
// card array lie in blocks of exactly their size, the array's entries past the capacity
// guarded. The expected status comes from the header's checks, in its order: the record,
// the options, a null frame, the layout, then the locator's sizes (too small before too
// large). A refusal must leave every figure 0, the array untouched, no block obtained and no
// file. Where the locator runs, its cards must keep the header's promises (at most
// BIZCARD_MAX_CARDS, best score first, each within the options' bounds, corners clockwise from
// the one nearest the origin), and everything it reports must equal a second call on the
// same pixels packed, with the other build of the kernels: the layout and the kernels decide
// nothing. Half of the frames are drawn cards (light or dark quadrilaterals, some cut by the
// frame's edge) so that the later stages run as often as the early ones.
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
// Room drawn for cards: past BIZCARD_MAX_CARDS too, which the locator never fills.
constexpr size_t kMostCapacity = BIZCARD_MAX_CARDS + 4;
// Guard entries after the capacity, which no call may write.
constexpr size_t kGuardCards = 2;
constexpr uint8_t kGuard = 0xa5;

// Accepted bounds a little past a double's rounding: what the harness recomputes from the
// corners may differ from the locator's own figure in the last bits.
constexpr double kSlack = 1e-9;

const char* const kLocateNames[] = {"locate_edges.bmp", "locate_reduced.bmp"};

struct Options {
  bool given = false;    // a record is passed at all
  bool accepted = true;  // the header takes it
  bool dumping = false;  // into "out"
  size_t size = sizeof(bizcard_locate_options);
  bizcard_locate_options values{};
};

// One field out of its bounds, each way the header names (NaN fails every comparison).
void SpoilOptions(int pick, bizcard_locate_options* o) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  switch (pick) {
    case 0:
      o->min_area_share = 0.0;
      break;
    case 1:
      o->min_area_share = o->max_area_share * 1.5;
      break;
    case 2:
      o->max_area_share = std::nextafter(1.0, 2.0);
      break;
    case 3:
      o->min_proportion = std::nextafter(1.0, 0.0);
      break;
    case 4:
      o->min_proportion = o->max_proportion + 0.01;
      break;
    case 5:
      o->min_score = -std::numeric_limits<double>::denorm_min();
      break;
    case 6:
      o->min_score = std::nextafter(1.0, 2.0);
      break;
    case 7:
      o->min_area_share = nan;
      break;
    case 8:
      o->max_area_share = nan;
      break;
    case 9:
      o->min_proportion = nan;
      break;
    case 10:
      o->max_proportion = nan;
      break;
    default:
      o->min_score = nan;
      break;
  }
}
constexpr int kSpoilings = 12;

Options DrawOptions(FuzzedDataProvider& data) {
  Options o;
  bizcard_locate_options_init(&o.values);
  const int kind = data.ConsumeIntegralInRange<int>(0, 15);
  o.given = kind >= 4;
  if (kind == 4) {
    const size_t sizes[] = {sizeof(size_t), sizeof(bizcard_locate_options) - 1,
                            sizeof(bizcard_locate_options) + 8, sizeof(bizcard_options)};
    o.size = sizes[data.ConsumeIntegralInRange<size_t>(0, std::size(sizes) - 1)];
    o.accepted = false;
  } else if (kind == 5) {
    o.values.dump_directory = "";
    o.accepted = false;
  } else if (kind == 6) {
    SpoilOptions(data.ConsumeIntegralInRange<int>(0, kSpoilings - 1), &o.values);
    o.accepted = false;
  } else if (kind >= 7 && kind <= 9) {
    // Any bounds the header takes, on thousandths: equal bounds and the extremes included.
    const int minArea = data.ConsumeIntegralInRange<int>(1, 1000);
    const int maxArea = data.ConsumeIntegralInRange<int>(minArea, 1000);
    const int minProportion = data.ConsumeIntegralInRange<int>(1000, 2500);
    const int maxProportion = data.ConsumeIntegralInRange<int>(minProportion, 4000);
    o.values.min_area_share = minArea / 1000.0;
    o.values.max_area_share = maxArea / 1000.0;
    o.values.min_proportion = minProportion / 1000.0;
    o.values.max_proportion = maxProportion / 1000.0;
    o.values.min_score = data.ConsumeIntegralInRange<int>(0, 1000) / 1000.0;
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
                                         {64, BIZCARD_LOCATE_MAX_HEIGHT},
                                         {64, BIZCARD_LOCATE_MAX_HEIGHT + 1},
                                         {16384, 16384},
                                         {16384, 16385},
                                         {BIZCARD_LOCATE_MAX_WIDTH, 1024},
                                         {BIZCARD_LOCATE_MAX_WIDTH, 1025},
                                         {4096, BIZCARD_LOCATE_MAX_HEIGHT},
                                         {4097, BIZCARD_LOCATE_MAX_HEIGHT},
                                         {INT_MAX, 64},
                                         {64, INT_MAX}};

// What the header says the call answers before it reads a pixel.
bizcard_status Refusal(bool recordAccepted, const Options& options, const DrawnFrame& f) {
  if (!recordAccepted || !options.accepted) {
    return BIZCARD_BAD_RECORD;
  }
  if (f.null || f.nullPixels) {
    return BIZCARD_NULL_FRAME;
  }
  if (!bizcard_fuzz::LayoutAccepted(f.frame)) {
    return BIZCARD_BAD_LAYOUT;
  }
  return bizcard_fuzz::SizeRefusal(f.frame);
}

// Cards of the common proportions and some that are none (a square, an A-series sheet, a
// phone), turned any way, anywhere: a few cut by the frame's edge, on a desk with noise.
void DrawCards(FuzzedDataProvider& data, uint8_t* frame, int32_t width, int32_t height) {
  static constexpr double kProportions[] = {85.6 / 54, 85.0 / 55, 89.0 / 51, 91.0 / 55,
                                            1.0,       1.414,     2.1};
  const auto W = static_cast<size_t>(width);
  const auto H = static_cast<size_t>(height);
  const uint8_t desk = data.ConsumeIntegral<uint8_t>();
  const int noise = data.ConsumeIntegralInRange<int>(0, 12);
  std::memset(frame, desk, W * H);
  const int count = data.ConsumeIntegralInRange<int>(1, 3);
  for (int k = 0; k < count; ++k) {
    const uint8_t level = data.ConsumeIntegral<uint8_t>();
    const double cx = data.ConsumeIntegralInRange<int32_t>(-width / 4, width + width / 4) + 0.37;
    const double cy = data.ConsumeIntegralInRange<int32_t>(-height / 4, height + height / 4) + 0.61;
    const double longSide = data.ConsumeIntegralInRange<int32_t>(8, std::max(width, height));
    const double turn = data.ConsumeIntegralInRange<int>(0, 359) * std::numbers::pi / 180.0;
    const double proportion =
        kProportions[data.ConsumeIntegralInRange<size_t>(0, std::size(kProportions) - 1)];
    const double ux = std::cos(turn);
    const double uy = std::sin(turn);
    const double halfLong = longSide / 2;
    const double halfShort = longSide / proportion / 2;
    // Only the square around the card is looked at.
    const double reach = std::hypot(halfLong, halfShort) + 1;
    auto clamped = [](double v, size_t end) {
      return static_cast<size_t>(std::clamp(v, 0.0, static_cast<double>(end)));
    };
    for (size_t r = clamped(cy - reach, H); r < clamped(cy + reach, H); ++r) {
      for (size_t c = clamped(cx - reach, W); c < clamped(cx + reach, W); ++c) {
        const double dx = static_cast<double>(c) + 0.5 - cx;
        const double dy = static_cast<double>(r) + 0.5 - cy;
        if (std::fabs(dx * ux + dy * uy) <= halfLong && std::fabs(dy * ux - dx * uy) <= halfShort) {
          frame[r * W + c] = level;
        }
      }
    }
  }
  if (noise > 0) {
    uint32_t state = 0x2545f491u ^ desk;
    for (size_t i = 0; i < W * H; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int value = frame[i] + static_cast<int>(state % (2 * noise + 1)) - noise;
      frame[i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
  }
}

double Cross(const bizcard_point& o, const bizcard_point& a, const bizcard_point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double Length(const bizcard_point& a, const bizcard_point& b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

// The header's promises for one card.
void CheckCard(const bizcard_card& card, const bizcard_locate_options& o, double frameArea) {
  const bizcard_point* c = card.corners;
  for (int i = 0; i < 4; ++i) {
    FUZZ_CHECK(std::isfinite(c[i].x) && std::isfinite(c[i].y));
  }
  FUZZ_CHECK(card.score >= o.min_score && card.score <= 1.0);
  FUZZ_CHECK(card.cut == 0 || card.cut == 1);
  FUZZ_CHECK(card.covered == 0 || card.covered == 1);
  // Clockwise as seen (y down) and convex: every turn the same way.
  double area = 0;
  for (int i = 0; i < 4; ++i) {
    FUZZ_CHECK(Cross(c[i], c[(i + 1) % 4], c[(i + 2) % 4]) > 0);
    area += c[i].x * c[(i + 1) % 4].y - c[(i + 1) % 4].x * c[i].y;
  }
  area /= 2;
  // The first corner is the one nearest the frame's top-left.
  const double first = c[0].x * c[0].x + c[0].y * c[0].y;
  for (int i = 1; i < 4; ++i) {
    const double d = c[i].x * c[i].x + c[i].y * c[i].y;
    FUZZ_CHECK(first <= d * (1 + kSlack) + kSlack);
  }
  // Its sides are the means of opposite sides, and they and its area keep the bounds.
  const double one = 0.5 * (Length(c[0], c[1]) + Length(c[2], c[3]));
  const double other = 0.5 * (Length(c[1], c[2]) + Length(c[3], c[0]));
  FUZZ_CHECK(card.short_side > 0 && card.long_side >= card.short_side);
  FUZZ_CHECK(std::fabs(card.long_side - std::max(one, other)) <= kSlack * card.long_side);
  FUZZ_CHECK(std::fabs(card.short_side - std::min(one, other)) <= kSlack * card.long_side);
  const double proportion = card.long_side / card.short_side;
  FUZZ_CHECK(proportion >= o.min_proportion * (1 - kSlack));
  FUZZ_CHECK(proportion <= o.max_proportion * (1 + kSlack));
  FUZZ_CHECK(area >= o.min_area_share * frameArea * (1 - kSlack));
  FUZZ_CHECK(area <= o.max_area_share * frameArea * (1 + kSlack));
}

// The record and the array after the call the locator ran in: its own promises.
void CheckJudged(const bizcard_locate_result& r, const ExactBuffer& array, size_t capacity,
                 bool nullCards, const Options& options, const bizcard_frame& frame) {
  const size_t count = r.card_count;
  FUZZ_CHECK(count <= BIZCARD_MAX_CARDS);
  FUZZ_CHECK(r.answer == (count > 0 ? 1 : 0));
  const size_t written = nullCards ? 0 : std::min(count, capacity);
  FUZZ_CHECK(r.cards_written == written);
  const uint8_t* bytes = array.bytes.get();
  FUZZ_CHECK(std::all_of(bytes + written * sizeof(bizcard_card), bytes + array.size,
                         [](uint8_t b) { return b == kGuard; }));
  FUZZ_CHECK(r.best_score >= 0.0 && r.best_score <= 1.0);
  FUZZ_CHECK(r.scale >= 1);
  FUZZ_CHECK(r.candidates >= count);
  if (count == 0) {
    FUZZ_CHECK(r.miss >= BIZCARD_MISS_NOT_FOUR_SIDES && r.miss <= BIZCARD_MISS_LOW_SCORE);
    return;
  }
  FUZZ_CHECK(r.miss == BIZCARD_MISS_NONE);
  const auto* cards = reinterpret_cast<const bizcard_card*>(bytes);
  const double frameArea = static_cast<double>(frame.width) * frame.height;
  for (size_t i = 0; i < written; ++i) {
    CheckCard(cards[i], options.values, frameArea);
    FUZZ_CHECK(i == 0 || cards[i].score <= cards[i - 1].score);
  }
  FUZZ_CHECK(written == 0 || r.best_score == cards[0].score);
}

// The same call on the pixels packed, with the other kernels, no guard and no refusal
// drawn but the same one: its record and cards.
struct Plain {
  bizcard_status status;
  bizcard_locate_result result;
  std::vector<bizcard_card> cards;
};

Plain LocatePacked(const DrawnFrame& f, const Options& options, size_t capacity, bool nullCards,
                   bool portable, long refuse, const char* dumpDirectory) {
  Plain p{};
  p.cards.resize(capacity);
  bizcard_locate_result_init(&p.result);
  p.result.cards = nullCards ? nullptr : p.cards.data();
  p.result.card_capacity = capacity;
  bizcard_locate_options o = options.values;
  o.dump_directory = dumpDirectory;
  const bizcard_frame packed = bizcard_packed_frame(f.packed.data(), f.frame.width, f.frame.height);
  p.status = bizcard_fuzz::Steered(!portable, refuse, [&] {
    return bizcard_locate(&packed, options.given ? &o : nullptr, &p.result);
  });
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length) {
  FuzzedDataProvider data(bytes, length);

  // The result record: NULL, of another size, or right; filled with one byte throughout.
  const int recordKind = data.ConsumeIntegralInRange<int>(0, 15);
  size_t structSize = sizeof(bizcard_locate_result);
  if (recordKind == 1) {
    const size_t sizes[] = {sizeof(size_t), sizeof(bizcard_locate_result) - 1,
                            sizeof(bizcard_locate_result) + 1, sizeof(bizcard_locate_result) + 8,
                            sizeof(bizcard_presence_result)};
    structSize = sizes[data.ConsumeIntegralInRange<size_t>(0, std::size(sizes) - 1)];
  }
  const bool recordAccepted = recordKind != 0 && structSize == sizeof(bizcard_locate_result);
  const uint8_t scribble = data.ConsumeIntegral<uint8_t>();

  // The card array: NULL with any capacity, empty, or of a few entries.
  const int cardKind = data.ConsumeIntegralInRange<int>(0, 7);
  const bool nullCards = cardKind == 0;
  const size_t capacity = cardKind == 0   ? data.ConsumeIntegralInRange<size_t>(0, 1000)
                          : cardKind == 1 ? 0
                                          : data.ConsumeIntegralInRange<size_t>(1, kMostCapacity);

  const Options options = DrawOptions(data);
  const long refuse =
      data.ConsumeIntegralInRange<int>(0, 7) == 0 ? data.ConsumeIntegralInRange<long>(1, 8) : 0;
  const bool portable = data.ConsumeBool();

  DrawnFrame f;
  bizcard_fuzz::DrawSize(data, kCaps, &f.frame);
  bizcard_fuzz::DrawNull(data, &f);
  bizcard_fuzz::DrawLayout(data, &f);
  const bizcard_status refusal = Refusal(recordAccepted, options, f);
  const bool runs = refusal == BIZCARD_JUDGED;

  // A frame that is read gets its pixels; the others point at one byte nobody may read.
  ExactBuffer oneByte(1);
  if (!runs) {
    f.frame.pixels = f.nullPixels ? nullptr : oneByte.bytes.get();
  } else {
    if (bizcard_fuzz::Extent(f.frame, kMaxFrameBytes) == 0) {
      return -1;  // a frame of more than kMaxFrameBytes: not worth the time
    }
    const auto W = static_cast<size_t>(f.frame.width);
    const auto H = static_cast<size_t>(f.frame.height);
    f.packed.resize(W * H);
    if (data.ConsumeBool()) {
      DrawCards(data, f.packed.data(), f.frame.width, f.frame.height);
    } else {
      bizcard_fuzz::DrawFrameContent(data, f.packed.data(), f.frame.width, f.frame.height);
    }
    bizcard_fuzz::LayOut(&f, data.ConsumeIntegral<uint8_t>());
  }

  // The record and the guarded array, each in a block of exactly its size.
  ExactBuffer record = bizcard_fuzz::SizedRecord(structSize, scribble);
  const size_t arrayEntries = nullCards ? 0 : capacity + kGuardCards;
  ExactBuffer array(arrayEntries * sizeof(bizcard_card));
  std::memset(array.bytes.get(), kGuard, array.size);
  auto* cardArray = reinterpret_cast<bizcard_card*>(array.bytes.get());
  auto* r = reinterpret_cast<bizcard_locate_result*>(record.bytes.get());
  if (recordAccepted) {
    r->cards = nullCards ? nullptr : cardArray;
    r->card_capacity = capacity;
  }
  const std::vector<uint8_t> recordBefore(record.bytes.get(), record.bytes.get() + record.size);
  const ExactBuffer optionsBlock =
      bizcard_fuzz::SizedRecord(options.size, 0x5a, &options.values, sizeof options.values);

  bizcard_fuzz::InPrivateDirectory here;
  FUZZ_CHECK(mkdir("out", 0700) == 0);
  bizcard::HeapResetStats();
  const bizcard_status status = bizcard_fuzz::Steered(portable, refuse, [&] {
    return bizcard_locate(
        f.null ? nullptr : &f.frame,
        options.given ? reinterpret_cast<const bizcard_locate_options*>(optionsBlock.bytes.get())
                      : nullptr,
        recordKind == 0 ? nullptr : r);
  });
  const bizcard::HeapStats stats = bizcard::HeapGetStats();
  FUZZ_CHECK(stats.obtainedBlocks == stats.releasedBlocks && stats.liveBytes == 0);
  FUZZ_CHECK(std::strcmp(bizcard_status_text(status), "unknown status") != 0);
  FUZZ_CHECK(bizcard_fuzz::OnlyNamed("out", kLocateNames));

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
    FUZZ_CHECK(r->cards == (nullCards ? nullptr : cardArray) && r->card_capacity == capacity);
    FUZZ_CHECK(r->answer == 0 && r->card_count == 0 && r->cards_written == 0);
    FUZZ_CHECK(r->best_score == 0.0 && r->miss == BIZCARD_MISS_NONE && r->scale == 0);
    FUZZ_CHECK(r->candidates == 0 && r->dumps_written == 0 && r->dumps_failed == 0);
    FUZZ_CHECK(r->dump_failure == BIZCARD_DUMP_OK);
    return 0;
  }

  // The locator ran: a refused block costs the cards, nothing else does.
  const bool refused = stats.refusedBlocks > 0;
  FUZZ_CHECK(status == (refused ? BIZCARD_NO_MEMORY : BIZCARD_JUDGED) && r->status == status);
  FUZZ_CHECK(r->struct_size == sizeof *r);
  FUZZ_CHECK(r->cards == (nullCards ? nullptr : cardArray) && r->card_capacity == capacity);
  FUZZ_CHECK(r->dumps_failed == 0 && r->dump_failure == BIZCARD_DUMP_OK);
  FUZZ_CHECK(static_cast<size_t>(r->dumps_written) == bizcard_fuzz::FileCount("out"));
  if (refused) {
    FUZZ_CHECK(r->answer == 0 && r->card_count == 0 && r->cards_written == 0);
    FUZZ_CHECK(std::all_of(array.bytes.get(), array.bytes.get() + array.size,
                           [](uint8_t b) { return b == kGuard; }));
  } else {
    CheckJudged(*r, array, capacity, nullCards, options, f.frame);
    FUZZ_CHECK(r->dumps_written == (options.dumping ? 2 : 0));
  }

  // The same pixels packed, with the other kernels and the same request refused: the same
  // record, the same cards and the same bitmaps.
  FUZZ_CHECK(mkdir("packed", 0700) == 0);
  const Plain p = LocatePacked(f, options, nullCards ? 0 : capacity, nullCards, portable, refuse,
                               options.dumping ? "packed" : nullptr);
  FUZZ_CHECK(p.status == status);
  FUZZ_CHECK(p.result.answer == r->answer && p.result.card_count == r->card_count);
  FUZZ_CHECK(p.result.cards_written == r->cards_written && p.result.miss == r->miss);
  FUZZ_CHECK(std::bit_cast<uint64_t>(p.result.best_score) ==
             std::bit_cast<uint64_t>(r->best_score));
  FUZZ_CHECK(p.result.scale == r->scale && p.result.candidates == r->candidates);
  FUZZ_CHECK(p.result.dumps_written == r->dumps_written);
  const auto* packedCards = reinterpret_cast<const uint8_t*>(p.cards.data());
  FUZZ_CHECK(std::equal(packedCards, packedCards + r->cards_written * sizeof(bizcard_card),
                        array.bytes.get()));
  FUZZ_CHECK(bizcard_fuzz::SameFiles("out", "packed"));
  return 0;
}
