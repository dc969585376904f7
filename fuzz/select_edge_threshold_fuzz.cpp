// select_edge_threshold_fuzz.cpp -- the edge-threshold selection on arbitrary histograms.
//
// The result must be a bin, the count between 2 and 255, every scaled value between 0 and
// 120, the histogram unchanged, and all of it equal to the plain reference model. The
// caller's tables are heap blocks of exactly 256 entries, so a write past them is caught.
#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "presence/edge_threshold.h"
#include "reference/reference_presence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length) {
  FuzzedDataProvider data(bytes, length);
  // Bins as large as the detector's histograms get (2 (w - 2) 233 counts for w up to 65536),
  // or small enough that every bin's height matters.
  static constexpr int32_t kLimits[] = {3, 130, 1000, 70000, 2 * 65534 * 233};
  const int32_t limit = kLimits[data.ConsumeIntegralInRange<size_t>(0, 4)];
  const bool sparse = data.ConsumeBool();
  std::vector<int32_t> histogram(256, 0);
  if (sparse) {  // a few bins, each placed by the input
    while (data.remaining_bytes() > 0) {
      const size_t bin = data.ConsumeIntegral<uint8_t>();
      histogram[bin] = data.ConsumeIntegralInRange<int32_t>(0, limit);
    }
  } else {
    for (auto& bin : histogram) {
      bin = data.ConsumeIntegralInRange<int32_t>(0, limit);
    }
  }

  std::unique_ptr<int32_t[]> edge(new int32_t[256]);
  std::unique_ptr<int32_t[]> scaled(new int32_t[256]);
  std::unique_ptr<int32_t[]> points(new int32_t[256]);
  std::copy(histogram.begin(), histogram.end(), edge.get());
  // Junk in the caller's tables and count: the selection reads nothing it has not written.
  std::fill_n(scaled.get(), 256, -1);
  std::fill_n(points.get(), 256, -1);
  int32_t count = -1;
  const int32_t result =
      bizcard::SelectEdgeThreshold(edge.get(), scaled.get(), points.get(), &count);

  FUZZ_CHECK(result >= 0 && result <= 255);
  FUZZ_CHECK(count >= 2 && count <= 255);
  FUZZ_CHECK(std::equal(histogram.begin(), histogram.end(), edge.get()));
  for (size_t b = 0; b < 256; ++b) {
    FUZZ_CHECK(scaled[b] >= 0 && scaled[b] <= 120);
  }
  FUZZ_CHECK(scaled[0] == 0);
  for (int32_t k = 0; k < count; ++k) {
    FUZZ_CHECK(points[k] >= 0 && points[k] <= 255);
  }

  const bizcard_test::ReferenceThreshold model = bizcard_test::ReferenceSelect(histogram);
  FUZZ_CHECK(result == model.result);
  FUZZ_CHECK(std::equal(model.scaled.begin(), model.scaled.end(), scaled.get()));
  FUZZ_CHECK(static_cast<size_t>(count) == model.list.size());
  FUZZ_CHECK(std::equal(model.list.begin(), model.list.end(), points.get()));
  return 0;
}
