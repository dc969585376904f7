// analysis_api_fuzz.cpp -- the public analysis API on random records, frame sizes, strides,
// steps, box arrays, options and refused heap requests.
//
// Every frame the call may read lies in a heap block of exactly the bytes its descriptor
// spans, the bytes between its pixels filled with noise, so that a read outside the
// described frame is caught by the sanitizer and a read of a byte that is no pixel shows
// in the figures. Records, options and box arrays lie in blocks of exactly their size. The
// expected status comes from the header's checks, in its order; a refusal must leave answer
// 0, the box array untouched, no block obtained and no file. Where the analysis runs, its
// status, answer, figures and boxes must be those of the analysis on the same pixels packed
// (what the exports run), under the same refused request; in the runs with dumps, the files
// must be the export's byte for byte.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis.h"
#include "bizcard.h"
#include "bizcard_analysis.h"
#include "fuzz_frames.h"
#include "fuzz_support.h"
#include "reference/public_outcome.h"
#include "test_hooks.h"

namespace {

using bizcard_fuzz::DrawLayout;
using bizcard_fuzz::DrawnFrame;
using bizcard_fuzz::DrawNull;
using bizcard_fuzz::ExactBuffer;
using bizcard_fuzz::Extent;
using bizcard_fuzz::FileCount;
using bizcard_fuzz::LayOut;
using bizcard_fuzz::LayoutAccepted;
using bizcard_fuzz::SameFiles;

// The size a result record has without its last field, dump_failure, as an older header's
// sizeof gives it: the library accepts it beside the whole size.
constexpr size_t SizeWithout(size_t offset, size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}
inline constexpr size_t kOlderPresenceSize =
    SizeWithout(offsetof(bizcard_presence_result, dump_failure), alignof(bizcard_presence_result));
inline constexpr size_t kOlderCompareSize =
    SizeWithout(offsetof(bizcard_compare_result, dump_failure), alignof(bizcard_compare_result));

enum class Call { kPresence, kChange, kStill };

// Frames that would be read are not made larger than this; such runs are skipped.
constexpr size_t kMaxFrameBytes = size_t{16} << 20;

bizcard_status SizeStatus(const bizcard_frame& f) {
  if (f.height < BIZCARD_BAND_ROWS) {
    return BIZCARD_TOO_SHORT;
  }
  if (f.width < BIZCARD_MIN_WIDTH) {
    return BIZCARD_TOO_NARROW;
  }
  if ((static_cast<int64_t>(f.width) + 2) / 4 > BIZCARD_MAX_GRID_WIDTH) {
    return BIZCARD_TOO_WIDE;
  }
  return BIZCARD_JUDGED;
}

int PresenceFiles(int outcome) {
  switch (outcome) {
    case BIZCARD_PRESENCE_NOT_STARTED:
    case BIZCARD_PRESENCE_NO_MEMORY:
      return 0;
    case BIZCARD_PRESENCE_CONTRAST_FAILED:
      return 2;
    case BIZCARD_PRESENCE_FULL_COURSE:
      return 5;
    default:
      return 4;
  }
}

// The export on the packed pixels, from directory `dir` (made here), with the same request
// refused.
int Export(Call call, const DrawnFrame& current, const DrawnFrame& previous, long refuse) {
  FUZZ_CHECK(mkdir("export", 0700) == 0 && chdir("export") == 0);
  const int32_t W = current.frame.width;
  const int32_t H = current.frame.height;
  bizcard::HeapRefuseNth(refuse);
  const int answer = call == Call::kPresence ? ChkBizcardIn(current.packed.data(), W, H)
                     : call == Call::kChange
                         ? ChkBizcardChange(current.packed.data(), previous.packed.data(), W, H)
                         : ChkBizcardStill(current.packed.data(), previous.packed.data(), W, H);
  bizcard::HeapRefuseNth(0);
  FUZZ_CHECK(chdir("..") == 0);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length) {
  FuzzedDataProvider data(bytes, length);
  const auto call = static_cast<Call>(data.ConsumeIntegralInRange<int>(0, 2));
  const bool presence = call == Call::kPresence;
  const size_t recordSize =
      presence ? sizeof(bizcard_presence_result) : sizeof(bizcard_compare_result);

  const size_t olderSize = presence ? kOlderPresenceSize : kOlderCompareSize;

  // The result record: NULL, of another size, of the size before dump_failure, or right;
  // filled with one byte throughout.
  const int recordKind = data.ConsumeIntegralInRange<int>(0, 15);
  size_t structSize = recordKind == 2 ? olderSize : recordSize;
  if (recordKind == 1) {
    const size_t other =
        presence ? sizeof(bizcard_compare_result) : sizeof(bizcard_presence_result);
    const size_t sizes[] = {sizeof(size_t), recordSize - 1, recordSize + 1, recordSize + 8, other};
    const size_t pick = data.ConsumeIntegralInRange<size_t>(0, std::size(sizes));
    structSize = pick < std::size(sizes)
                     ? sizes[pick]
                     : data.ConsumeIntegralInRange<size_t>(sizeof(size_t), 2 * recordSize);
  }
  const uint8_t scribble = data.ConsumeIntegral<uint8_t>();

  // The box array: NULL with any capacity, empty, or of a few entries.
  const int boxKind = data.ConsumeIntegralInRange<int>(0, 7);
  const bool nullBoxes = boxKind == 0;
  const size_t capacity = boxKind == 0   ? data.ConsumeIntegralInRange<size_t>(0, 1000)
                          : boxKind == 1 ? 0
                                         : data.ConsumeIntegralInRange<size_t>(1, 40);

  // The options: none, no directory (8, 11, 12), an empty one (9), another size (10), or
  // dumps into "out".
  const int optionsKind = data.ConsumeIntegralInRange<int>(0, 15);
  const bool withOptions = optionsKind >= 8;
  const bool dumping = optionsKind >= 13;
  size_t optionsSize = sizeof(bizcard_options);
  if (optionsKind == 10) {
    const size_t sizes[] = {sizeof(size_t), sizeof(bizcard_options) - 1,
                            sizeof(bizcard_options) + 1, sizeof(bizcard_options) + 8};
    optionsSize = sizes[data.ConsumeIntegralInRange<size_t>(0, std::size(sizes) - 1)];
  }

  const long refuse =
      data.ConsumeIntegralInRange<int>(0, 7) == 0 ? data.ConsumeIntegralInRange<long>(1, 6) : 0;
  const bool portable = data.ConsumeBool();

  // The frames.
  DrawnFrame current;
  DrawnFrame previousOwn;
  const bizcard_fuzz::FrameSize size = bizcard_fuzz::DrawFrameSize(data);
  current.frame.width = size.width;
  current.frame.height = size.height;
  DrawNull(data, &current);
  DrawLayout(data, &current);
  DrawnFrame* previous = &current;
  int previousKind = 0;
  if (!presence) {
    previousKind = data.ConsumeIntegralInRange<int>(0, 7);
    if (previousKind != 0) {  // 0: the same descriptor and buffer
      previous = &previousOwn;
      if (previousKind == 1) {
        const bizcard_fuzz::FrameSize other = bizcard_fuzz::DrawFrameSize(data);
        previousOwn.frame.width = other.width;
        previousOwn.frame.height = other.height;
      } else {
        previousOwn.frame.width = size.width;
        previousOwn.frame.height = size.height;
      }
      DrawNull(data, &previousOwn);
      DrawLayout(data, &previousOwn);
    }
  }

  // What the header says the call must answer before it reads a pixel.
  const bool recordAccepted =
      recordKind != 0 && (structSize == recordSize || structSize == olderSize);
  const bool optionsAccepted =
      !withOptions || (optionsKind != 9 && optionsSize == sizeof(bizcard_options));
  bizcard_status refusal = BIZCARD_JUDGED;
  if (!recordAccepted || !optionsAccepted) {
    refusal = BIZCARD_BAD_RECORD;
  } else if (current.null || current.nullPixels || previous->null || previous->nullPixels) {
    refusal = BIZCARD_NULL_FRAME;
  } else if (!LayoutAccepted(current.frame) || !LayoutAccepted(previous->frame)) {
    refusal = BIZCARD_BAD_LAYOUT;
  } else if (current.frame.width != previous->frame.width ||
             current.frame.height != previous->frame.height) {
    refusal = BIZCARD_SIZE_MISMATCH;
  } else {
    refusal = SizeStatus(current.frame);
  }
  const bool runs = refusal == BIZCARD_JUDGED;

  // Frames that are read get their pixels; the others point at one byte nobody may read.
  ExactBuffer oneByte(1);
  for (DrawnFrame* f : {&current, &previousOwn}) {
    if (f != &current && f != previous) {
      continue;
    }
    if (!runs) {
      f->frame.pixels = f->nullPixels ? nullptr : oneByte.bytes.get();
      continue;
    }
    if (Extent(f->frame, kMaxFrameBytes) == 0) {
      return -1;  // a frame of more than kMaxFrameBytes: not worth the time
    }
    const auto W = static_cast<size_t>(f->frame.width);
    const auto H = static_cast<size_t>(f->frame.height);
    f->packed.resize(W * H);
    if (f == &current || data.ConsumeBool()) {
      bizcard_fuzz::DrawFrameContent(data, f->packed.data(), f->frame.width, f->frame.height);
    } else {
      // The current frame moved by a few bytes and brightened a little.
      const size_t move = data.ConsumeIntegralInRange<size_t>(0, 16);
      const int lift = data.ConsumeIntegralInRange<int>(-40, 40);
      for (size_t i = 0; i < W * H; ++i) {
        f->packed[i] =
            static_cast<uint8_t>(std::clamp(current.packed[(i + move) % (W * H)] + lift, 0, 255));
      }
    }
    LayOut(f, data.ConsumeIntegral<uint8_t>());
  }

  // The records, each in a block of exactly its size.
  ExactBuffer record(std::max(structSize, sizeof(size_t)));
  std::memset(record.bytes.get(), scribble, record.size);
  std::memcpy(record.bytes.get(), &structSize, sizeof structSize);
  ExactBuffer boxes(capacity * sizeof(bizcard_box));
  std::memset(boxes.bytes.get(), 0xa5, boxes.size);
  auto* boxArray = reinterpret_cast<bizcard_box*>(boxes.bytes.get());
  if (presence && recordAccepted) {
    auto* r = reinterpret_cast<bizcard_presence_result*>(record.bytes.get());
    r->boxes = nullBoxes ? nullptr : boxArray;
    r->box_capacity = capacity;
  }
  const std::vector<uint8_t> recordBefore(record.bytes.get(), record.bytes.get() + record.size);
  ExactBuffer options(std::max(optionsSize, sizeof(size_t)));
  std::memset(options.bytes.get(), 0x5a, options.size);
  std::memcpy(options.bytes.get(), &optionsSize, sizeof optionsSize);
  if (optionsSize == sizeof(bizcard_options)) {
    auto* o = reinterpret_cast<bizcard_options*>(options.bytes.get());
    o->dump_directory = dumping ? "out" : optionsKind == 9 ? "" : nullptr;
  }

  bizcard_fuzz::InPrivateDirectory here;
  FUZZ_CHECK(mkdir("out", 0700) == 0);
  const bizcard_frame* currentFrame = current.null ? nullptr : &current.frame;
  const bizcard_frame* previousFrame = previous->null ? nullptr : &previous->frame;
  void* resultPointer = recordKind == 0 ? nullptr : record.bytes.get();
  const auto* optionsPointer =
      withOptions ? reinterpret_cast<const bizcard_options*>(options.bytes.get()) : nullptr;

  bizcard::ForcePortableKernels(portable);
  bizcard::HeapResetStats();
  bizcard::HeapRefuseNth(refuse);
  const bizcard_status status =
      presence                ? bizcard_presence(currentFrame, optionsPointer,
                                                 static_cast<bizcard_presence_result*>(resultPointer))
      : call == Call::kChange ? bizcard_change(currentFrame, previousFrame, optionsPointer,
                                               static_cast<bizcard_compare_result*>(resultPointer))
                              : bizcard_still(currentFrame, previousFrame, optionsPointer,
                                              static_cast<bizcard_compare_result*>(resultPointer));
  bizcard::HeapRefuseNth(0);
  const bizcard::HeapStats stats = bizcard::HeapGetStats();
  FUZZ_CHECK(stats.obtainedBlocks == stats.releasedBlocks && stats.liveBytes == 0);
  FUZZ_CHECK(std::strcmp(bizcard_status_text(status), "unknown status") != 0);
  const std::vector<uint8_t> boxesAfter(boxes.bytes.get(), boxes.bytes.get() + boxes.size);

  // The frame checks alone agree with the first frame's part of the refusal.
  if (current.null || current.nullPixels) {
    FUZZ_CHECK(bizcard_check_frame(currentFrame, nullptr) == BIZCARD_NULL_FRAME);
  } else {
    const bizcard_status alone =
        LayoutAccepted(current.frame) ? SizeStatus(current.frame) : BIZCARD_BAD_LAYOUT;
    FUZZ_CHECK(bizcard_check_frame(&current.frame, nullptr) == alone);
  }

  if (!runs) {
    FUZZ_CHECK(status == refusal);
    FUZZ_CHECK(stats.obtainedBlocks == 0 && stats.refusedBlocks == 0);
    FUZZ_CHECK(FileCount("out") == 0);
    FUZZ_CHECK(
        std::all_of(boxesAfter.begin(), boxesAfter.end(), [](uint8_t b) { return b == 0xa5; }));
    if (!recordAccepted) {
      // Not a byte of a record of another size is written.
      FUZZ_CHECK(std::equal(recordBefore.begin(), recordBefore.end(), record.bytes.get()));
    } else if (presence) {
      const auto* r = reinterpret_cast<const bizcard_presence_result*>(record.bytes.get());
      FUZZ_CHECK(r->status == status && r->answer == 0 && r->struct_size == structSize);
      FUZZ_CHECK(r->outcome == BIZCARD_PRESENCE_NOT_STARTED && r->boxes_written == 0);
      FUZZ_CHECK(r->boxes == (nullBoxes ? nullptr : boxArray) && r->box_capacity == capacity);
      FUZZ_CHECK(r->component_count == 0 && r->dumps_written == 0 && r->dumps_failed == 0);
    } else {
      const auto* r = reinterpret_cast<const bizcard_compare_result*>(record.bytes.get());
      FUZZ_CHECK(r->status == status && r->answer == 0 && r->struct_size == structSize);
      FUZZ_CHECK(r->outcome == BIZCARD_COMPARE_NOT_STARTED && r->compared == 0);
      FUZZ_CHECK(r->dumps_written == 0 && r->dumps_failed == 0);
    }
    bizcard::ForcePortableKernels(false);
    return 0;
  }

  // The analysis ran: it must have done what it does on the same pixels packed.
  const int32_t W = current.frame.width;
  const int32_t H = current.frame.height;
  const bool refused = stats.refusedBlocks > 0;
  if (presence) {
    const auto* r = reinterpret_cast<const bizcard_presence_result*>(record.bytes.get());
    std::vector<bizcard_box> modelBoxes(capacity);
    bizcard::PresenceFigures f{};
    f.boxes = modelBoxes.data();
    f.boxCapacity = nullBoxes ? 0 : capacity;
    bizcard::HeapRefuseNth(refuse);
    bizcard::AnalyzePresence(current.packed.data(), W, H, bizcard::kDumpsNowhere, &f);
    bizcard::HeapRefuseNth(0);
    const int outcome = bizcard_test::ReferencePublicOutcome(f.outcome);
    const bizcard_status expected = refused && outcome != BIZCARD_PRESENCE_MAP_REFUSED
                                        ? BIZCARD_NO_MEMORY
                                    : W < BIZCARD_MIN_PRESENCE_WIDTH ? BIZCARD_TOO_NARROW
                                                                     : BIZCARD_JUDGED;
    FUZZ_CHECK(status == expected && r->status == expected);
    FUZZ_CHECK(r->answer == (expected == BIZCARD_JUDGED ? f.verdict : 0));
    FUZZ_CHECK(r->outcome == outcome && r->struct_size == structSize);
    FUZZ_CHECK(r->geometry.frame_width == W && r->geometry.frame_height == H);
    FUZZ_CHECK(r->geometry.band_top == (H - BIZCARD_BAND_ROWS) >> 1);
    FUZZ_CHECK(r->geometry.grid_width == (W + 2) / 4);
    FUZZ_CHECK(r->histogram_total == f.contrast.total && r->contrast_first == f.contrast.first);
    FUZZ_CHECK(r->contrast_last == f.contrast.last && r->contrast_tail == f.contrast.t);
    FUZZ_CHECK(r->contrast_span == f.contrast.span && r->contrast_needed == f.contrast.needed);
    FUZZ_CHECK(r->selected_bin == f.threshold.selected && r->threshold == f.threshold.threshold);
    FUZZ_CHECK(r->turning_point_count == f.threshold.pointCount);
    FUZZ_CHECK(std::equal(f.threshold.points, f.threshold.points + BIZCARD_TURNING_POINTS,
                          r->turning_points));
    FUZZ_CHECK(r->component_count == static_cast<size_t>(f.componentCount) &&
               r->accepted_count == static_cast<size_t>(f.acceptedCount));
    FUZZ_CHECK(r->accepted_area == f.acceptedArea && r->inner_area == f.innerArea);
    FUZZ_CHECK(r->component_count <= bizcard_max_components(W));
    const size_t room = nullBoxes ? 0 : capacity;
    const size_t written = std::min(room, static_cast<size_t>(f.componentCount));
    FUZZ_CHECK(r->boxes_written == written && f.boxesWritten == written);
    FUZZ_CHECK(r->boxes == (nullBoxes ? nullptr : boxArray) && r->box_capacity == capacity);
    FUZZ_CHECK(written == 0 || std::memcmp(boxesAfter.data(), modelBoxes.data(),
                                           written * sizeof(bizcard_box)) == 0);
    FUZZ_CHECK(
        std::all_of(boxesAfter.begin() + static_cast<ptrdiff_t>(written * sizeof(bizcard_box)),
                    boxesAfter.end(), [](uint8_t b) { return b == 0xa5; }));
    for (size_t i = 0; i < written; ++i) {
      FUZZ_CHECK((boxArray[i].accepted == 1) == (boxArray[i].screening == BIZCARD_SCREEN_ACCEPTED));
    }
    FUZZ_CHECK(r->dumps_written + r->dumps_failed == (dumping ? PresenceFiles(outcome) : 0));
    FUZZ_CHECK(r->dumps_failed == 0);
    FUZZ_CHECK(structSize < recordSize || r->dump_failure == BIZCARD_DUMP_OK);
  } else {
    const auto* r = reinterpret_cast<const bizcard_compare_result*>(record.bytes.get());
    const bool still = call == Call::kStill;
    bizcard::CompareFigures f{};
    bizcard::HeapRefuseNth(refuse);
    if (still) {
      bizcard::AnalyzeStill(current.packed.data(), previous->packed.data(), W, H,
                            bizcard::kDumpsNowhere, &f);
    } else {
      bizcard::AnalyzeChange(current.packed.data(), previous->packed.data(), W, H,
                             bizcard::kDumpsNowhere, &f);
    }
    bizcard::HeapRefuseNth(0);
    const int32_t w = (W + 2) / 4;
    const bizcard_status expected = refused                   ? BIZCARD_NO_MEMORY
                                    : W <= (still ? 161 : 81) ? BIZCARD_NOTHING_COMPARED
                                                              : BIZCARD_JUDGED;
    FUZZ_CHECK(status == expected && r->status == expected);
    FUZZ_CHECK(r->answer == (expected == BIZCARD_JUDGED ? f.verdict : 0));
    FUZZ_CHECK(r->outcome == (refused ? BIZCARD_COMPARE_NO_MEMORY
                              : expected == BIZCARD_NOTHING_COMPARED
                                  ? BIZCARD_COMPARE_NOTHING_COMPARED
                                  : BIZCARD_COMPARE_JUDGED));
    FUZZ_CHECK(r->geometry.grid_width == w && r->geometry.band_top == (H - BIZCARD_BAND_ROWS) >> 1);
    FUZZ_CHECK(r->first_row == 10 && r->last_row == 224 && r->last_column == w - 11);
    FUZZ_CHECK(r->first_column == (still ? w / 2 + 10 : 10));
    FUZZ_CHECK(r->changed == f.changed && r->compared == f.compared);
    FUZZ_CHECK((r->compared == 0) == (expected != BIZCARD_JUDGED));
    FUZZ_CHECK(r->dumps_written + r->dumps_failed == (dumping && !refused ? 6 : 0));
    FUZZ_CHECK(r->dumps_failed == 0);
    FUZZ_CHECK(structSize < recordSize || r->dump_failure == BIZCARD_DUMP_OK);
  }
  FUZZ_CHECK(
      static_cast<int>(FileCount("out")) ==
      (presence
           ? reinterpret_cast<const bizcard_presence_result*>(record.bytes.get())->dumps_written
           : reinterpret_cast<const bizcard_compare_result*>(record.bytes.get())->dumps_written));

  // With dumps, the export itself on the packed pixels: its answer and its files.
  if (dumping) {
    const int answer = Export(call, current, *previous, refuse);
    const int mine =
        presence ? reinterpret_cast<const bizcard_presence_result*>(record.bytes.get())->answer
                 : reinterpret_cast<const bizcard_compare_result*>(record.bytes.get())->answer;
    FUZZ_CHECK(answer == mine);
    FUZZ_CHECK(SameFiles("out", "export"));
  }
  bizcard::ForcePortableKernels(false);
  return 0;
}
