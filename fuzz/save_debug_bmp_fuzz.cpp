// save_debug_bmp_fuzz.cpp -- the bitmap writer on arbitrary small rasters and sizes.
//
// A written file must equal, byte for byte, the file built independently from the format's
// table. A refused call (negative size) must leave an existing file alone. A write cut short
// must give 0 and leave a file that is a proper beginning of the expected one.
#include <cstdio>

#include "diag/save_debug_bmp.h"
#include "fuzz_support.h"
#include "reference/expected_bmp.h"
#include "test_hooks.h"

using bizcard_fuzz::ExactBuffer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length) {
  FuzzedDataProvider data(bytes, length);
  const int32_t width = data.ConsumeIntegralInRange<int32_t>(-3, 70);
  const int32_t height = data.ConsumeIntegralInRange<int32_t>(-3, 70);
  const bool nullRaster = data.ConsumeIntegralInRange<int>(0, 31) == 0;
  // 0: no cut; otherwise the nth write of the file comes up short, keeping `keep` bytes.
  const long cut = data.ConsumeBool() ? 0 : data.ConsumeIntegralInRange<long>(1, 3 + 2 * 70);
  const size_t keep = data.ConsumeIntegralInRange<size_t>(0, 1100);

  const size_t cells =
      width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
  ExactBuffer raster(cells);
  const std::vector<uint8_t> content = data.ConsumeRemainingBytes<uint8_t>();
  for (size_t i = 0; i < cells; ++i) {
    raster.bytes[i] = content.empty() ? static_cast<uint8_t>(i) : content[i % content.size()];
  }

  bizcard_fuzz::InPrivateDirectory here;
  static const std::vector<uint8_t> kMarker = {'o', 'l', 'd'};
  FILE* old = std::fopen("dump.bmp", "wb");
  FUZZ_CHECK(old != nullptr);
  std::fwrite(kMarker.data(), 1, kMarker.size(), old);
  std::fclose(old);

  bizcard::HeapResetStats();
  bizcard::FileResetWriteCount();
  bizcard::FileCutNthWrite(cut, keep);
  const int32_t result =
      bizcard::SaveDebugBmp("dump.bmp", nullRaster ? nullptr : raster.bytes.get(), width, height);
  bizcard::FileCutNthWrite(0, 0);
  const long writes = bizcard::FileWriteCount();
  FUZZ_CHECK(bizcard::HeapGetStats().obtainedBlocks == 0);  // the writer takes no heap

  bool exists = false;
  const std::vector<uint8_t> file = bizcard_fuzz::ReadWholeFile("dump.bmp", &exists);
  FUZZ_CHECK(exists);
  if (nullRaster || width < 0 || height < 0) {
    FUZZ_CHECK(result == 0);
    FUZZ_CHECK(writes == 0);
    FUZZ_CHECK(file == kMarker);
    return 0;
  }
  const std::vector<uint8_t> expected =
      bizcard_test::ExpectedBmp(raster.bytes.get(), width, height);
  // Three header writes, then one a row and one more for a row's fill.
  const long fill = (width & 3) != 0 ? 1 : 0;
  const long planned = 3 + static_cast<long>(height) * (1 + fill);
  if (result == 1) {
    FUZZ_CHECK(file == expected);
    FUZZ_CHECK(writes == planned);
    // A cut that hits nothing, or only a zero-byte row of a zero-width raster, is no failure.
    FUZZ_CHECK(cut == 0 || cut > planned || width == 0);
  } else {
    FUZZ_CHECK(result == 0);
    FUZZ_CHECK(cut != 0 && cut <= planned && writes == cut);
    FUZZ_CHECK(file.size() < expected.size());
    FUZZ_CHECK(std::equal(file.begin(), file.end(), expected.begin()));
  }
  return 0;
}
