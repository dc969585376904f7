// label_components_fuzz.cpp -- connected-component labelling on arbitrary maps.
//
// Every candidate (a cell below 128 inside the 10-cell margin) must land in exactly one
// component, each component must be what a plain flood fill finds, its points must be its
// own and contiguous in the shared array, the cells outside the candidate block must never
// change, and every block must come back after FreeComponentSet. The map is a heap block of
// exactly w x h bytes.
#include <algorithm>
#include <cstring>
#include <utility>

#include "fuzz_support.h"
#include "presence/label_components.h"
#include "reference/reference_presence.h"
#include "test_hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length) {
  FuzzedDataProvider data(bytes, length);
  int32_t w;
  int32_t h;
  if (data.ConsumeIntegralInRange<int>(0, 31) == 0) {  // at and past the 16-bit limit
    w = data.ConsumeIntegralInRange<int32_t>(65534, 65538);
    h = data.ConsumeIntegralInRange<int32_t>(19, 22);
  } else {
    w = data.ConsumeIntegralInRange<int32_t>(-2, 300);
    h = data.ConsumeIntegralInRange<int32_t>(-2, 260);
  }
  const long refuse =
      data.ConsumeIntegralInRange<int>(0, 7) == 0 ? data.ConsumeIntegralInRange<long>(1, 3) : 0;
  const int density = data.ConsumeIntegral<uint8_t>();
  const bool raw = data.ConsumeBool();
  const std::vector<uint8_t> pattern = data.ConsumeRemainingBytes<uint8_t>();

  const size_t cells = w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
  bizcard_fuzz::ExactBuffer map(cells);
  for (size_t i = 0, k = 0; i < cells; ++i, k = k + 1 >= pattern.size() ? 0 : k + 1) {
    const uint8_t b = pattern.empty() ? static_cast<uint8_t>(i * 37) : pattern[k];
    // Raw bytes, or cells dark with a chance of density / 256 (keeping the byte's low bits,
    // so the mark 3 and the limits 127 and 128 all turn up).
    map.bytes[i] = raw           ? b
                   : b < density ? static_cast<uint8_t>(b & 127)
                                 : static_cast<uint8_t>(b | 128);
  }
  const std::vector<uint8_t> before(map.bytes.get(), map.bytes.get() + cells);
  // A map wider than the 16-bit coordinates reach is refused before a cell is read.
  const bool unread = w > 65536;
  auto inBlock = [w, h](int32_t x, int32_t y) {
    return x >= 10 && x <= w - 11 && y >= 10 && y <= h - 11;
  };
  size_t candidates = 0;
  for (int32_t y = 10; y <= h - 11; ++y) {
    for (int32_t x = 10; x <= w - 11; ++x) {
      candidates += before[static_cast<size_t>(y) * static_cast<size_t>(w) + x] < 128 ? 1 : 0;
    }
  }

  bizcard::HeapResetStats();
  bizcard::HeapRefuseNth(refuse);
  bizcard::ComponentSet* set =
      bizcard::LabelComponents(w > 0 && h > 0 ? map.bytes.get() : nullptr, w, h);
  bizcard::HeapRefuseNth(0);
  const bizcard::HeapStats during = bizcard::HeapGetStats();

  // Cells outside the candidate block, cells of it that are no candidates, and every cell of
  // a map refused unread never change.
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      if (unread || !inBlock(x, y) || before[i] >= 128) {
        FUZZ_CHECK(map.bytes[i] == before[i]);
      } else if (set != nullptr) {
        FUZZ_CHECK(map.bytes[i] == 0);
      } else {
        FUZZ_CHECK(map.bytes[i] == 0 || map.bytes[i] == bizcard::kCandidateMark);
      }
    }
  }

  std::vector<bizcard_test::ReferenceComponent> model;
  const bool modelGives = !unread && bizcard_test::ReferenceLabel(before, w, h, &model);
  const bool refused = during.refusedBlocks > 0;
  FUZZ_CHECK((set != nullptr) == (modelGives && !refused));
  if (set != nullptr) {
    const size_t n = candidates;
    FUZZ_CHECK(static_cast<size_t>(set->pointCount) == n);
    FUZZ_CHECK(static_cast<size_t>(set->componentCount) == model.size());
    // Set record, point array, component array: nothing else, all live at once.
    FUZZ_CHECK(during.obtainedBlocks == 3);
    FUZZ_CHECK(during.peakBytes == sizeof(bizcard::ComponentSet) + n * sizeof(bizcard::PixelPoint) +
                                       n / 10 * sizeof(bizcard::Component));
    const bizcard::PixelPoint* next = set->points;
    for (size_t c = 0; c < model.size(); ++c) {
      const bizcard::Component& got = set->components[c];
      const bizcard_test::ReferenceComponent& want = model[c];
      FUZZ_CHECK(got.points == next);  // contiguous, in the order the components were found
      FUZZ_CHECK(static_cast<size_t>(got.pixelCount) == want.cells.size());
      FUZZ_CHECK(got.left == want.left && got.top == want.top && got.right == want.right &&
                 got.bottom == want.bottom);
      FUZZ_CHECK(got.rejected == 0);
      FUZZ_CHECK(got.points[0].y == got.top);  // the seed comes first and sets the top
      std::vector<std::pair<int32_t, int32_t>> cellsGot;
      for (int32_t k = 0; k < got.pixelCount; ++k) {
        cellsGot.emplace_back(got.points[k].x, got.points[k].y);
      }
      std::vector<std::pair<int32_t, int32_t>> cellsWant = want.cells;
      std::sort(cellsGot.begin(), cellsGot.end());
      std::sort(cellsWant.begin(), cellsWant.end());
      FUZZ_CHECK(cellsGot == cellsWant);  // with the flood fill's partition: each cell once
      next += got.pixelCount;
    }
    FUZZ_CHECK(next == set->points + n);
  } else if (!refused && (h <= 20 || candidates == 0 || unread)) {
    FUZZ_CHECK(during.obtainedBlocks == 0);
  }
  bizcard::FreeComponentSet(set);
  const bizcard::HeapStats after = bizcard::HeapGetStats();
  FUZZ_CHECK(after.obtainedBlocks == after.releasedBlocks && after.liveBytes == 0);
  return 0;
}
