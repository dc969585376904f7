// presence_fuzz.cpp -- the card-presence analysis on arbitrary frame sizes and contents.
//
// The frame lives in a heap block of exactly W x H bytes, so a read past it is caught. For
// accepted sizes the course, threshold, components and verdict must equal the plain
// reference model's; for the others the call must answer 0 without touching the heap. A
// refused block anywhere must cost the verdict (or, for the component picture, nothing) and
// leave no block behind. In a fraction of runs the export itself is called from a private
// directory and its first dump is checked byte for byte.
#include <unistd.h>

#include "analysis.h"
#include "bizcard.h"
#include "fuzz_support.h"
#include "reference/expected_bmp.h"
#include "reference/reference_presence.h"
#include "test_hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length) {
  FuzzedDataProvider data(bytes, length);
  const bizcard_fuzz::FrameSize size = bizcard_fuzz::DrawFrameSize(data);
  if (size.accepted && size.bytes == 0) {
    return -1;  // an accepted frame too large to allocate here: not worth the time
  }
  const bool nullFrame = data.ConsumeIntegralInRange<int>(0, 31) == 0;
  const long refuse =
      data.ConsumeIntegralInRange<int>(0, 7) == 0 ? data.ConsumeIntegralInRange<long>(1, 5) : 0;
  const bool throughExport = data.ConsumeIntegralInRange<int>(0, 15) == 0;
  bizcard_fuzz::ExactBuffer buffer(size.bytes);
  if (size.bytes > 0) {
    bizcard_fuzz::DrawFrameContent(data, buffer.bytes.get(), size.width, size.height);
  }
  const uint8_t* frame = nullFrame ? nullptr : buffer.bytes.get();

  bizcard::HeapResetStats();
  bizcard::HeapRefuseNth(refuse);
  bizcard::PresenceFigures figures{};
  const int32_t verdict =
      bizcard::AnalyzePresence(frame, size.width, size.height, bizcard::kDumpsNowhere, &figures);
  bizcard::HeapRefuseNth(0);
  const bizcard::HeapStats stats = bizcard::HeapGetStats();
  FUZZ_CHECK(verdict == 0 || verdict == 1);
  FUZZ_CHECK(verdict == figures.verdict);
  FUZZ_CHECK(stats.obtainedBlocks == stats.releasedBlocks && stats.liveBytes == 0);

  using bizcard::PresenceOutcome;
  if (nullFrame || !size.accepted) {
    FUZZ_CHECK(figures.outcome ==
               (nullFrame ? PresenceOutcome::kNullFrame : PresenceOutcome::kRefusedSize));
    FUZZ_CHECK(verdict == 0 && stats.obtainedBlocks == 0 && stats.refusedBlocks == 0);
    return 0;
  }
  const bool refused = stats.refusedBlocks > 0;
  const bool pictureRefused = figures.outcome == PresenceOutcome::kMapRefused;
  FUZZ_CHECK(!pictureRefused || refused);
  const bizcard_test::ReferencePresenceResult model =
      bizcard_test::ReferencePresence(frame, size.width, size.height, !pictureRefused);
  if (refused && !pictureRefused) {
    // The planes, or the labelling's arrays or set: no answer.
    FUZZ_CHECK(verdict == 0);
    FUZZ_CHECK(figures.outcome == PresenceOutcome::kStoreRefused ||
               figures.outcome == PresenceOutcome::kNoComponentSet);
  } else {
    FUZZ_CHECK(figures.outcome == model.outcome);
    FUZZ_CHECK(verdict == model.verdict);
    FUZZ_CHECK(figures.contrast.first == model.first && figures.contrast.last == model.last);
    FUZZ_CHECK(figures.contrast.t == model.t && figures.contrast.span == model.span);
    if (model.v >= 0) {
      FUZZ_CHECK(figures.threshold.selected == model.v && figures.threshold.threshold == model.T);
    }
    if (figures.outcome != PresenceOutcome::kNoComponentSet &&
        figures.outcome != PresenceOutcome::kContrastFailed) {
      FUZZ_CHECK(static_cast<size_t>(figures.componentCount) == model.components.size());
      FUZZ_CHECK(figures.acceptedCount == model.accepted);
      FUZZ_CHECK(figures.acceptedArea == model.acceptedArea);
    }
  }

  if (throughExport && !refused) {
    bizcard_fuzz::InPrivateDirectory here;
    FUZZ_CHECK(ChkBizcardIn(frame, size.width, size.height) == verdict);
    bool exists = false;
    const std::vector<uint8_t> shrink = bizcard_fuzz::ReadWholeFile("trivo_shrink.bmp", &exists);
    FUZZ_CHECK(exists);
    FUZZ_CHECK(shrink == bizcard_test::ExpectedBmp(model.shrink.data(), model.w, model.h));
    const std::vector<uint8_t> cca = bizcard_fuzz::ReadWholeFile("trivo_cca.bmp", &exists);
    FUZZ_CHECK(exists == (model.outcome == PresenceOutcome::kFullCourse));
    if (exists) {
      FUZZ_CHECK(cca == bizcard_test::ExpectedBmp(model.cca.data(), model.w, model.h));
    }
  }
  return 0;
}
